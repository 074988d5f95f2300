// Splits real documents from real word processors at their heading styles and checks that the
// parts put back together give the source: every part reopens, carries every other entry of the
// source byte for byte, holds its complex fields whole, and the parts' bodies in order are the
// source's body but for the fields a cut crosses, ended in the part that began them and without
// their field characters in the part that holds their tail, and, at page breaks, for the page
// breaks the parts open without; the style census counts the parts
// each run writes without running it. Split with the standalone option, the
// parts reopen and keep the source's text.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "document/package/part_names.h"
#include "document/utf8_path.h"
#include "document/wordml/section_properties.h"
#include "document/wordml/style_list.h"
#include "document/wordml/wordml_package.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"
#include "document/xml/xml_walk.h"
#include "engine/run_survey.h"
#include "engine/split_run.h"
#include "support/case_names.h"
#include "support/test_package.h"
#include "support/xpath_query.h"

namespace quirelane::engine {
namespace {

namespace fs = std::filesystem;

struct expected_split {
    std::string style;  // display name
    int parts;
};

struct corpus_document {
    fs::path path;
    bool known_bad = false;  // the manifest lists no split for it: a broken package
    std::vector<expected_split> splits;
};

// The shared corpus when it is beside the project, else the copies in the test data.
fs::path corpus_folder() {
    return fs::exists(test::corpus_dir / "MANIFEST.tsv") ? test::corpus_dir
                                                         : test::test_data_dir / "corpus";
}

std::map<std::string, std::string> manifest_split_checks(const fs::path& folder) {
    std::map<std::string, std::string> checks;
    std::ifstream in(folder / "MANIFEST.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
        if (cols.size() > 9) checks[cols[0]] = cols[9];
    }
    return checks;
}

std::vector<corpus_document> corpus_documents() {
    const fs::path folder = corpus_folder();
    const auto checks = manifest_split_checks(folder);
    const std::regex split_re(R"('([^']*)' \(id [^)]*\): \d+ cuts, (\d+) parts)");
    std::vector<corpus_document> docs;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".docx") continue;
        corpus_document d;
        d.path = entry.path();
        if (auto it = checks.find(entry.path().filename().string()); it != checks.end()) {
            d.known_bad = it->second == "n/a";
            for (std::sregex_iterator m(it->second.begin(), it->second.end(), split_re), end;
                 m != end; ++m) {
                d.splits.push_back(
                    {document::display_style_name((*m)[1].str()), std::stoi((*m)[2].str())});
            }
        }
        docs.push_back(std::move(d));
    }
    std::sort(docs.begin(), docs.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    return docs;
}

// The body of a document as text: every element but the body-level section properties, each
// section made continuous as the parts have them; and the body-level section properties. How
// many elements the first holds, and whether every complex field in it is whole.
struct body_text {
    std::string content;
    std::string sections;
    std::size_t elements = 0;
    bool fields_whole = true;
};

// Calls `visit` on every element of the main story below `element`, in document order: not
// inside a text box, which holds a story of its own, nor inside mc:AlternateContent, whose
// content stands twice.
template <typename Visit>
void each_in_main_story(xmlNode* element, const std::string& ns, Visit&& visit) {
    for (xmlNode* c = element->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (document::is_element(c, ns, "txbxContent") ||
            document::is_element(c, "http://schemas.openxmlformats.org/markup-compatibility/2006",
                                 "AlternateContent")) {
            continue;
        }
        visit(c);
        each_in_main_story(c, ns, visit);
    }
}

std::string field_char_type(const xmlNode* element, const std::string& ns) {
    return document::is_element(element, ns, "fldChar")
               ? document::attribute(element, ns, "fldCharType").value_or("")
               : "";
}

bool is_instruction(const xmlNode* element, const std::string& ns) {
    return document::is_element(element, ns, "instrText") ||
           document::is_element(element, ns, "delInstrText");
}

// Every complex field of the body's elements begins, and ends, among them.
bool fields_whole(xmlNode* body, const std::string& ns) {
    std::size_t open = 0;
    bool whole = true;
    each_in_main_story(body, ns, [&](xmlNode* n) {
        const std::string type = field_char_type(n, ns);
        if (type == "begin") ++open;
        if ((type == "separate" || type == "end") && open == 0) whole = false;
        if (type == "end" && open > 0) --open;
    });
    return whole && open == 0;
}

// What a split does to the fields its cuts cross, done again on the source's whole tree for
// parts of `part_sizes` elements each: a field open at the end of the part that began it ends
// there, in a run of its own at the end of the part's last paragraph (the innermost first); in
// the parts after, its field characters go, and so does its instruction while it lasts, with
// the runs left holding nothing but their properties.
void end_fields_at_cuts(xmlNode* body, const std::string& ns,
                        const std::vector<std::size_t>& part_sizes) {
    struct field {
        std::size_t part = 0;
        bool separated = false;
        bool ended = false;
    };
    std::vector<field> open;
    std::vector<xmlNode*> dropped;
    std::size_t part = 0;
    std::size_t left = part_sizes.empty() ? 0 : part_sizes[0];
    xmlNode* last_paragraph = nullptr;
    const auto end_part = [&] {
        for (auto f = open.rbegin(); f != open.rend(); ++f) {
            if (f->part == part && !f->ended && last_paragraph) {
                xmlNode* run =
                    xmlNewChild(last_paragraph, last_paragraph->ns, document::as_xml("r"), nullptr);
                xmlNode* end =
                    xmlNewChild(run, last_paragraph->ns, document::as_xml("fldChar"), nullptr);
                xmlNewNsProp(end, last_paragraph->ns, document::as_xml("fldCharType"),
                             document::as_xml("end"));
            }
            f->ended = true;
        }
        last_paragraph = nullptr;
    };
    for (xmlNode* el = body->children; el; el = el->next) {
        if (el->type != XML_ELEMENT_NODE || document::is_element(el, ns, "sectPr")) continue;
        for (; left == 0 && part + 1 < part_sizes.size(); left = part_sizes[++part]) end_part();
        if (left > 0) --left;
        const auto visit = [&](xmlNode* n) {
            if (document::is_element(n, ns, "p")) last_paragraph = n;
            const std::string type = field_char_type(n, ns);
            if (type == "begin") {
                open.push_back({part});
                return;
            }
            if (open.empty() || (type.empty() && !is_instruction(n, ns))) return;
            field& f = open.back();
            const bool tail = f.part != part || f.ended;
            if (type == "separate" || type == "end") {
                if (tail) dropped.push_back(n);
                f.separated = true;
                if (type == "end") open.pop_back();
            } else if (type.empty() && tail && !f.separated) {
                dropped.push_back(n);
            }
        };
        visit(el);
        each_in_main_story(el, ns, visit);
    }
    for (xmlNode* n : dropped) {
        xmlNode* run = n->parent;
        document::xml_node_ptr(n).reset();
        if (!run || !document::is_element(run, ns, "r")) continue;
        bool only_properties = true;
        for (xmlNode* c = run->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE && !document::is_element(c, ns, "rPr")) {
                only_properties = false;
            }
        }
        if (only_properties) document::xml_node_ptr emptied(run);
    }
}

// Drops the page break that is the first content of the paragraph's first run with content
// (range markers and the properties of runs and paragraph aside), with its run when that holds
// nothing else: what a part that opens with the paragraph leaves out, found here by XPath.
void drop_opening_page_break(xmlDoc* tree, const std::string& ns, xmlNode* paragraph) {
    const char* const nothing =
        "self::w:rPr or self::w:lastRenderedPageBreak or self::w:t[not(text())]";
    const test::xpath_query first_content(
        tree, ns,
        ("(.//w:r[not(ancestor::w:pPr) and not(ancestor::w:r)]/*[not(" + std::string(nothing) +
         ")])[1]")
            .c_str());
    const auto found = first_content.nodes_from(paragraph);
    if (found.empty() || !document::is_element(found[0], ns, "br") ||
        document::attribute(found[0], ns, "type") != "page") {
        return;
    }
    xmlNode* run = found[0]->parent;
    xmlUnlinkNode(found[0]);
    xmlFreeNode(found[0]);
    const test::xpath_query content(tree, ns, ("*[not(" + std::string(nothing) + ")]").c_str());
    if (content.nodes_from(run).empty()) {
        xmlUnlinkNode(run);
        xmlFreeNode(run);
    }
}

// Built from the whole tree of the main part, independently of the run's streamed reading. A
// source's sections are made continuous here, as its parts must already have them; given the
// sizes of the parts it was split into, its fields are ended at the cuts as a split ends them,
// and the parts that begin at `opening` (body element places) open without a page break: each
// one's first paragraph (range markers before it aside) drops its opening break.
enum class sections_as { found, made_continuous };

body_text read_body(const fs::path& path, sections_as mode,
                    const std::vector<std::size_t>* part_sizes = nullptr,
                    const std::set<std::size_t>& opening = {}) {
    const auto package = document::wordml_package::open(path);
    package.package.verify_all();
    const auto tree = document::parse_xml(
        document::read_xml_part(package.package, *package.main_part), package.main_part->name);
    xmlNode* root = xmlDocGetRootElement(tree.get());
    const std::string ns(document::as_view(root->ns->href));
    xmlNode* body = root->children;
    while (body && !document::is_element(body, ns, "body")) body = body->next;
    if (!body) throw std::runtime_error(path.string() + " has no w:body");

    const test::xpath_query sections(tree.get(), ns, ".//w:sectPr");
    if (mode == sections_as::made_continuous) {
        for (xmlNode* s : sections.nodes_from(body)) document::make_section_continuous(s);
    }
    body_text text;
    text.fields_whole = fields_whole(body, ns);
    // A part's opening page break goes before its fields are mended, as a run drops them.
    std::size_t index = 0;
    bool opens = false;
    for (xmlNode* el = body->children; el; el = el->next) {
        if (el->type != XML_ELEMENT_NODE) continue;
        opens = opens || opening.contains(index++);
        const std::string_view name = document::as_view(el->name);
        // Range markers (bookmarks, comment, permission and move ranges) end in Start or End.
        if (opens && !(name.ends_with("Start") || name.ends_with("End"))) {
            if (document::is_element(el, ns, "p")) drop_opening_page_break(tree.get(), ns, el);
            opens = false;
        }
    }
    if (part_sizes) end_fields_at_cuts(body, ns, *part_sizes);
    document::xml_buffer_ptr buf(xmlBufferCreate());
    for (xmlNode* el = body->children; el; el = el->next) {
        if (el->type != XML_ELEMENT_NODE) continue;
        xmlBufferEmpty(buf.get());
        xmlNodeDump(buf.get(), tree.get(), el, 0, 0);
        const std::string xml(reinterpret_cast<const char*>(xmlBufferContent(buf.get())));
        const bool section = document::is_element(el, ns, "sectPr");
        (section ? text.sections : text.content) += xml;
        if (!section) ++text.elements;
    }
    return text;
}

void PrintTo(const corpus_document& d, std::ostream* os) { *os << d.path.filename(); }

class corpus_test : public ::testing::TestWithParam<corpus_document> {};

TEST_P(corpus_test, parts_reopen_and_give_back_the_source) {
    const corpus_document& d = GetParam();
    if (d.known_bad) {
        test::temp_dir out;
        EXPECT_THROW(document::read_style_list(d.path), std::exception);
        const std::atomic<bool> is_running{true};
        test::recording_receiver r;
        run_process(test::run_request(d.path, "Heading 1", out.path(), is_running, r));
        ASSERT_TRUE(r.failure);
        EXPECT_FALSE(r.failure->empty());
        EXPECT_TRUE(test::file_names(out.path()).empty());
        return;
    }

    std::vector<expected_split> splits = d.splits;
    if (splits.empty()) {
        // No heading style at body level: split at each style the list offers.
        for (const auto& name : document::read_style_list(d.path)) splits.push_back({name, -1});
        if (splits.empty()) splits.push_back({"", -1});
    }
    const document::style_census census = document::read_style_census(d.path);
    // The list alone is read without the breaks and the text; it names what the census names.
    EXPECT_EQ(document::read_style_list(d.path), census.names);
    const body_text source = read_body(d.path, sections_as::made_continuous);
    const auto source_entries = test::read_zip(d.path);
    const auto main_name = document::wordml_package::open(d.path).main_part->name;

    const auto check_parts = [&](const fs::path& folder, int count,
                                 const std::set<std::size_t>& opening = {}) {
        // In part order: "100_" sorts before "99_" as text.
        auto names = test::file_names(folder);
        std::stable_sort(names.begin(), names.end(),
                         [](const auto& a, const auto& b) { return std::stoi(a) < std::stoi(b); });
        ASSERT_EQ(static_cast<int>(names.size()), count);
        std::string joined;
        std::vector<std::size_t> part_sizes;
        for (const auto& name : names) {
            SCOPED_TRACE(name);
            const body_text part =
                read_body(folder / document::path_from_utf8(name), sections_as::found);
            EXPECT_EQ(part.sections, source.sections);
            if (source.fields_whole) {
                EXPECT_TRUE(part.fields_whole) << "a field is cut open";
            }
            joined += part.content;
            part_sizes.push_back(part.elements);
            const auto entries = test::read_zip(folder / document::path_from_utf8(name));
            ASSERT_EQ(entries.size(), source_entries.size());
            for (std::size_t i = 0; i < entries.size(); ++i) {
                EXPECT_EQ(entries[i].first, source_entries[i].first);
                if (entries[i].first == main_name) continue;
                EXPECT_TRUE(entries[i].second == source_entries[i].second) << entries[i].first;
            }
        }
        const body_text expected =
            read_body(d.path, sections_as::made_continuous, &part_sizes, opening);
        const auto at = std::mismatch(joined.begin(), joined.end(), expected.content.begin(),
                                      expected.content.end());
        const auto from = static_cast<std::size_t>(at.first - joined.begin());
        EXPECT_TRUE(joined == expected.content)
            << "the parts' bodies differ from the source's at " << from << ": parts \""
            << joined.substr(from, 80) << "\", source \"" << expected.content.substr(from, 80)
            << "\"";
    };

    for (const auto& s : splits) {
        SCOPED_TRACE("style " + s.style);
        test::temp_dir out;
        const std::atomic<bool> is_running{true};
        test::recording_receiver r;
        run_process(test::run_request(d.path, s.style, out.path(), is_running, r));
        ASSERT_FALSE(r.failure) << *r.failure;
        if (s.parts >= 0) {
            EXPECT_EQ(r.finished_count, s.parts);
        }
        // The count the window shows beside the style, read without a run.
        EXPECT_EQ(r.finished_count, static_cast<int>(census.parts_at(s.style)));
        check_parts(out.path(), *r.finished_count);
    }

    // Every document with section or page breaks is split at them too, each element once, in
    // order, in as many parts as the census counts. At page breaks, the parts but the first
    // open without the page break that only started them on a new page; nothing else differs.
    for (const auto kind : {document::break_kind::section, document::break_kind::page}) {
        if (census.breaks_at(kind) == 0) continue;
        SCOPED_TRACE(kind == document::break_kind::section ? "at section breaks"
                                                           : "at page breaks");
        test::temp_dir out;
        const std::atomic<bool> is_running{true};
        test::recording_receiver r;
        auto request = test::run_request(d.path, "", out.path(), is_running, r);
        request.breaks = kind;
        run_process(request);
        ASSERT_FALSE(r.failure) << *r.failure;
        EXPECT_EQ(r.finished_count, static_cast<int>(census.parts_at(kind)));
        std::set<std::size_t> later_parts;
        if (kind == document::break_kind::page) {
            const auto plan =
                survey_run(document::wordml_package::open(d.path), {.breaks = kind}, {}).body;
            for (std::size_t k = 1; k < plan.parts.size(); ++k) {
                later_parts.insert(plan.parts[k].first_element);
            }
        }
        check_parts(out.path(), *r.finished_count, later_parts);
    }
}

// The character data of a document's body elements, in order: not the white space between
// them, which no part keeps, nor that of the body's own section properties, which every part
// ends with, nor field instructions.
std::string body_characters(const fs::path& path) {
    const auto package = document::wordml_package::open(path);
    const auto tree = document::parse_xml(
        document::read_xml_part(package.package, *package.main_part), package.main_part->name);
    xmlNode* root = xmlDocGetRootElement(tree.get());
    const std::string ns(document::as_view(root->ns->href));
    xmlNode* body = root->children;
    while (body && !document::is_element(body, ns, "body")) body = body->next;
    if (!body) throw std::runtime_error(path.string() + " has no w:body");
    std::string characters;
    for (xmlNode* el = body->children; el; el = el->next) {
        if (el->type != XML_ELEMENT_NODE || document::is_element(el, ns, "sectPr")) continue;
        // Field instructions aside: a cross-reference into another part keeps only its result.
        for (xmlNode* n = el; n; n = document::next_element(n, el)) {
            if (document::is_element(n, ns, "instrText")) continue;
            for (xmlNode* c = n->children; c; c = c->next) {
                if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
                    characters += document::as_view(c->content);
                }
            }
        }
    }
    return characters;
}

// The relationships of every relationships part of a package: the part each belongs to, and
// the entries it leads to (external targets aside).
std::map<std::string, std::set<std::string>> relationship_targets(
    const test::zip_entries& entries) {
    std::map<std::string, std::set<std::string>> targets;
    for (const auto& [name, bytes] : entries) {
        if (!name.ends_with(".rels")) continue;
        const auto at = name.rfind("_rels/");
        if (at == std::string::npos) continue;
        const std::string part = name.substr(0, at) + name.substr(at + 6, name.size() - at - 6 - 5);
        auto& to = targets[part];
        const auto rels = document::parse_xml(bytes, name);
        for (xmlNode* r = xmlDocGetRootElement(rels.get())->children; r; r = r->next) {
            if (r->type != XML_ELEMENT_NODE) continue;
            const document::xml_char_ptr mode(xmlGetProp(r, document::as_xml("TargetMode")));
            if (document::as_view(mode.get()) == "External") continue;
            const document::xml_char_ptr target(xmlGetProp(r, document::as_xml("Target")));
            to.insert(document::fold_part_name(
                document::resolve_part_target(part, document::as_view(target.get()))));
        }
    }
    return targets;
}

// The entries reached from the package root through relationships, folded.
std::set<std::string> reached_entries(const std::map<std::string, std::set<std::string>>& targets) {
    std::set<std::string> reached;
    std::vector<std::string> todo{""};
    while (!todo.empty()) {
        const std::string part = todo.back();
        todo.pop_back();
        for (const auto& [holder, to] : targets) {
            if (document::fold_part_name(holder) != part) continue;
            for (const auto& t : to) {
                if (reached.insert(t).second) todo.push_back(t);
            }
        }
    }
    return reached;
}

// A standalone part holds a subset of the source's entries (and perhaps a relationships part
// the source's main part lacked): every relationship in it leads to an entry it has, and every
// entry it has that the source reaches from its root, it reaches too.
void expect_whole_and_only_what_it_uses(const test::zip_entries& entries,
                                        const test::zip_entries& source_entries) {
    std::set<std::string> names, source_names;
    for (const auto& e : entries) names.insert(document::fold_part_name(e.first));
    for (const auto& e : source_entries) source_names.insert(document::fold_part_name(e.first));
    for (const auto& n : names) {
        EXPECT_TRUE(source_names.contains(n) || n.ends_with(".rels")) << n << " is new";
    }
    const auto targets = relationship_targets(entries);
    for (const auto& [part, to] : targets) {
        for (const auto& t : to)
            EXPECT_TRUE(names.contains(t)) << part << " leads to missing " << t;
    }
    const auto reached = reached_entries(targets);
    const auto source_reached = reached_entries(relationship_targets(source_entries));
    for (const auto& n : names) {
        if (n == "[content_types].xml" || n.ends_with(".rels") || !source_reached.contains(n)) {
            continue;
        }
        EXPECT_TRUE(reached.contains(n)) << n << " is kept but nothing leads to it";
    }
}

// The w:numId values a part's body refers to, and the w:num elements its numbering part has.
std::pair<std::set<std::string>, std::set<std::string>> list_references(const fs::path& part) {
    const auto package = document::wordml_package::open(part);
    std::set<std::string> used, defined;
    const std::regex num_id("<w:numId w:val=\"([^\"]*)\"");
    const std::string main = document::read_xml_part(package.package, *package.main_part);
    for (std::sregex_iterator m(main.begin(), main.end(), num_id), end; m != end; ++m) {
        if ((*m)[1] != "0") used.insert((*m)[1]);
    }
    if (package.numbering_part) {
        const std::regex num("<w:num w:numId=\"([^\"]*)\"");
        const std::string numbering =
            document::read_xml_part(package.package, *package.numbering_part);
        for (std::sregex_iterator m(numbering.begin(), numbering.end(), num), end; m != end; ++m) {
            defined.insert((*m)[1]);
        }
    }
    return {used, defined};
}

// With the option, every part still reopens and holds only what it uses, every relationship in
// it resolves, and the parts' text in order is the source's: the changes a standalone part makes
// are to numbers, markers, links, section properties and field instructions, never to the text
// a reader shows. Every list a part's body names is in its numbering part.
TEST_P(corpus_test, standalone_parts_reopen_and_keep_the_source_text) {
    const corpus_document& d = GetParam();
    if (d.known_bad) GTEST_SKIP() << "a broken package";
    std::vector<expected_split> splits = d.splits;
    if (splits.empty()) {
        for (const auto& name : document::read_style_list(d.path)) splits.push_back({name, -1});
    }
    const std::string source_text = body_characters(d.path);
    const auto source_entries = test::read_zip(d.path);
    for (const auto& s : splits) {
        SCOPED_TRACE("style " + s.style);
        test::temp_dir out;
        const std::atomic<bool> is_running{true};
        test::recording_receiver r;
        auto request = test::run_request(d.path, s.style, out.path(), is_running, r);
        request.standalone = true;
        run_process(request);
        ASSERT_FALSE(r.failure) << *r.failure;
        auto names = test::file_names(out.path());
        std::stable_sort(names.begin(), names.end(),
                         [](const auto& a, const auto& b) { return std::stoi(a) < std::stoi(b); });
        std::string joined;
        for (const auto& name : names) {
            SCOPED_TRACE(name);
            joined += body_characters(out.path() / document::path_from_utf8(name));
            const auto entries = test::read_zip(out.path() / document::path_from_utf8(name));
            expect_whole_and_only_what_it_uses(entries, source_entries);
            const auto [used, defined] =
                list_references(out.path() / document::path_from_utf8(name));
            for (const auto& id : used) EXPECT_TRUE(defined.contains(id)) << "list " << id;
        }
        const auto at =
            std::mismatch(joined.begin(), joined.end(), source_text.begin(), source_text.end());
        EXPECT_TRUE(joined == source_text)
            << "the parts' text differs from the source's at " << (at.first - joined.begin())
            << ": parts \""
            << joined.substr(static_cast<std::size_t>(at.first - joined.begin()), 60)
            << "\", source \""
            << source_text.substr(static_cast<std::size_t>(at.second - source_text.begin()), 60)
            << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(documents, corpus_test, ::testing::ValuesIn(corpus_documents()),
                         [](const auto& info) {
                             return test::identifier(info.param.path.stem().string());
                         });

// The documents split are every document of the shared corpus, each with its row of the
// manifest (whose splits the parts are compared with), when the corpus is beside the project;
// else the copies in the test data, and the test says so by skipping. A document without its
// row, or a row without its document, would go unchecked.
TEST(corpus, says_which_corpus_it_tests) {
    const std::vector<corpus_document> documents = corpus_documents();
    ASSERT_FALSE(documents.empty()) << "no document to split in " << corpus_folder();
    if (!fs::exists(test::corpus_dir / "MANIFEST.tsv")) {
        GTEST_SKIP() << "the shared corpus is not at " << test::corpus_dir
                     << "; only the copies in tests/data/corpus were split";
    }
    const auto rows = manifest_split_checks(test::corpus_dir);
    std::set<std::string> split;
    for (const corpus_document& d : documents) {
        const std::string name = d.path.filename().string();
        split.insert(name);
        EXPECT_TRUE(rows.contains(name)) << name << " is split but has no row in the manifest";
    }
    for (const auto& [name, check] : rows) {
        EXPECT_TRUE(split.contains(name)) << name << " has a row in the manifest but is not split";
    }
}

}  // namespace
}  // namespace quirelane::engine
