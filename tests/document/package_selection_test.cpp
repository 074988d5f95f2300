// Which entries a part's copy keeps, and the small parts it rewrites, when each part carries
// only what it uses.

#include "document/wordml/package_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "document/error.h"
#include "document/package/part_names.h"
#include "document/wordml/wordml_package.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"
#include "support/case_names.h"
#include "support/test_package.h"

namespace quirelane::document {
namespace {

namespace fs = std::filesystem;

// Tests which entries package_pruner::select keeps for one part of a document and how it rewrites
// the small parts that list them. Packages are built as strings or taken from a corpus, and
// source_package opens them and makes the pruner. A test gathers part_references from body
// elements, or fills them by hand, and passes them to select. source_package::copy turns the
// selection back into files by name, from which values() reads the ids that stayed.
// expect_consistent then walks the relationships again with the test's own reader, so the pruner
// is not its own judge.
const std::string rel_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
const std::string ct_ns = "http://schemas.openxmlformats.org/package/2006/content-types";
const std::string office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string microsoft = "http://schemas.microsoft.com/office/";
// Begins with a space, so that it can be appended directly to an element's name.
const std::string ns_decls =
    std::string(" xmlns:w=\"") + test::w_ns +
    "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"";
const std::string xml_decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

struct rel {
    std::string id, type, target;
    bool external = false;
};

// `type` is a short name of the usual officeDocument types, or a whole type.
std::string rels_xml(const std::vector<rel>& rels) {
    std::string xml = xml_decl + "<Relationships xmlns=\"" + rel_ns + "\">";
    for (const auto& r : rels) {
        // A type counts as whole when it contains "://": "image" becomes `office` followed by
        // "image", while the `microsoft` types pass unchanged.
        const std::string type = r.type.find("://") == std::string::npos ? office + r.type : r.type;
        // Nothing is escaped here, so ids, types and targets must already be valid attribute text.
        xml += "<Relationship Id=\"" + r.id + "\" Type=\"" + type + "\" Target=\"" + r.target +
               "\"" + (r.external ? " TargetMode=\"External\"" : "") + "/>";
    }
    return xml + "</Relationships>";
}

// `rels` followed by the main part's relationships to the comments part, its three companions
// and the people part.
std::vector<rel> with_comment_relationships(std::vector<rel> rels) {
    // The list was taken by value, so the caller's own stays as it was. The five go at the end,
    // and their ids begin with "rIdCm" or are "rIdPeople", which pruned_notes relies on to tell
    // that they went.
    rels.insert(
        rels.end(),
        {{"rIdCm", "comments", "comments.xml"},
         {"rIdCmEx", microsoft + "2011/relationships/commentsExtended", "commentsExtended.xml"},
         {"rIdCmIds", microsoft + "2016/09/relationships/commentsIds", "commentsIds.xml"},
         {"rIdCmExt", microsoft + "2018/08/relationships/commentsExtensible",
          "commentsExtensible.xml"},
         {"rIdPeople", microsoft + "2011/relationships/people", "people.xml"}});
    return rels;
}

std::string content_types_xml(const std::vector<std::string>& overrides, bool rels_default = true) {
    std::string xml = xml_decl + "<Types xmlns=\"" + ct_ns + "\">";
    // Without this default no extension rule covers a .rels entry, so a relationships part added
    // to the copy needs an override of its own. pruned_main_without_relationships turns it off for
    // that.
    if (rels_default) {
        xml +=
            "<Default Extension=\"rels\" ContentType=\"application/"
            "vnd.openxmlformats-package.relationships+xml\"/>";
    }
    xml +=
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>";
    for (const auto& name : overrides) {
        xml += "<Override PartName=\"" + name + "\" ContentType=\"application/test+xml\"/>";
    }
    return xml + "</Types>";
}

std::string main_xml(const std::string& body) {
    return xml_decl + "<w:document" + ns_decls + "><w:body>" + body + "</w:body></w:document>";
}

std::string package_rels() {
    // Packages built without docProps/core.xml still use this, which leaves a relationship to a
    // missing part in them. expect_consistent passes over targets the source lacks.
    return rels_xml({{"rId1", "officeDocument", "word/document.xml"},
                     {"rId2",
                      "http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                      "core-properties",
                      "docProps/core.xml"}});
}

// The body paragraphs of the rich package, by what they show.
const std::vector<std::string> rich_body = {
    "<w:p><w:r><w:t>plain</w:t></w:r></w:p>",
    "<w:p><w:r><w:drawing><a:blip r:embed=\"rIdImg\"/></w:drawing></w:r></w:p>",
    "<w:p><w:r><w:drawing><c:chart r:id=\"rIdChart\"/></w:drawing></w:r></w:p>",
    "<w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:footnoteReference w:id=\"1\"/></w:r>"
    "<w:commentRangeEnd w:id=\"1\"/><w:r><w:commentReference w:id=\"1\"/></w:r></w:p>",
    "<w:p><w:hyperlink r:id=\"rIdLink\"><w:r><w:footnoteReference w:id=\"2\"/></w:r>"
    "</w:hyperlink></w:p>",
    "<w:p><w:r><w:endnoteReference w:id=\"1\"/></w:r></w:p>",
    "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHdr\"/></w:sectPr>",
};
// Indexes into rich_body, so both must keep the same order. The last element there, the section
// properties, has no name here because the helpers append it to every body.
enum rich_paragraph { plain, image, chart, footnote1_comment1, footnote2_link, endnote1 };

// Each note is here for a different reason: -1 and 0 are separators, 1 holds a link, 2 holds an
// image and a reference to comment 3, 5 is named only by the settings, and 7 by nothing unless a
// test changes the header.
const std::string rich_footnotes =
    xml_decl + "<w:footnotes" + ns_decls +
    "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p/></w:footnote>"
    "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p/></w:footnote>"
    "<w:footnote w:id=\"1\"><w:p><w:hyperlink r:id=\"rIdFnLink\"/></w:p></w:footnote>"
    "<w:footnote w:id=\"2\"><w:p><w:r><w:drawing><a:blip r:embed=\"rIdFnImg\"/></w:drawing>"
    "</w:r><w:r><w:commentReference w:id=\"3\"/></w:r></w:p></w:footnote>"
    "<w:footnote w:id=\"5\"><w:p/></w:footnote>"
    "<w:footnote w:id=\"7\"><w:p/></w:footnote></w:footnotes>";

// The paragraph id ties a comment to its entries in commentsExtended.xml and commentsIds.xml, so
// it must match the ids written there.
std::string comment(const char* id, const char* para) {
    return std::string("<w:comment w:id=\"") + id + "\" w:author=\"A\"><w:p w14:paraId=\"" + para +
           "\"/></w:comment>";
}

std::string people_xml(const std::vector<std::string>& authors) {
    std::string xml =
        "<w15:people xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">";
    for (const auto& a : authors) {
        xml += "<w15:person w15:author=\"" + a +
               "\"><w15:presenceInfo w15:providerId=\"None\" w15:userId=\"" + a +
               "\"/></w15:person>";
    }
    return xml + "</w15:people>";
}

// A package with an image in the body, another in the header, a chart with its workbook, notes
// with separators, comments with their companions, and two entries nothing relates to.
test::zip_entries rich_package() {
    // The body holds all of rich_body, but the tests select from references gathered on a smaller
    // body with the same ids. The pruner thus sees the full source while each case names only a
    // few things of it.
    std::string body;
    for (const auto& p : rich_body) body += p;
    return {
        {"[Content_Types].xml",
         content_types_xml(
             {"/word/document.xml", "/word/styles.xml", "/word/settings.xml", "/word/header1.xml",
              "/word/charts/chart1.xml", "/word/footnotes.xml", "/word/endnotes.xml",
              "/word/comments.xml", "/word/commentsExtended.xml", "/word/commentsIds.xml",
              "/word/commentsExtensible.xml", "/word/people.xml", "/docProps/core.xml"})},
        {"_rels/.rels", package_rels()},
        {"docProps/core.xml", "<core/>"},
        {"word/document.xml", main_xml(body)},
        {"word/_rels/document.xml.rels",
         rels_xml(
             with_comment_relationships({{"rIdStyles", "styles", "styles.xml"},
                                         {"rIdSettings", "settings", "settings.xml"},
                                         {"rIdHdr", "header", "header1.xml"},
                                         {"rIdImg", "image", "media/image1.png"},
                                         {"rIdChart", "chart", "charts/chart1.xml"},
                                         {"rIdLink", "hyperlink", "https://example.com/", true},
                                         {"rIdFn", "footnotes", "footnotes.xml"},
                                         {"rIdEn", "endnotes", "endnotes.xml"}}))},
        {"word/styles.xml", test::styles_xml({{"Normal", "Normal"}})},
        {"word/settings.xml", "<w:settings" + ns_decls +
                                  "><w:footnotePr><w:footnote w:id=\"5\"/></w:footnotePr>"
                                  "</w:settings>"},
        {"word/header1.xml", "<w:hdr" + ns_decls +
                                 "><w:p><w:r><w:drawing><a:blip r:embed=\"rIdH\"/></w:drawing>"
                                 "</w:r></w:p></w:hdr>"},
        {"word/_rels/header1.xml.rels", rels_xml({{"rIdH", "image", "media/image2.png"}})},
        {"word/media/image1.png", "png1"},
        {"word/media/image2.png", "png2"},
        {"word/media/image3.png", "png3"},
        {"word/media/orphan.png", "png4"},
        {"word/charts/chart1.xml",
         "<c:chartSpace" + ns_decls + "><c:externalData r:id=\"rIdBook\"/></c:chartSpace>"},
        {"word/charts/_rels/chart1.xml.rels",
         rels_xml({{"rIdBook", "package", "../embeddings/book1.xlsx"}})},
        {"word/embeddings/book1.xlsx", "xlsx"},
        {"word/footnotes.xml", rich_footnotes},
        {"word/_rels/footnotes.xml.rels",
         rels_xml({{"rIdFnLink", "hyperlink", "https://example.org/", true},
                   {"rIdFnImg", "image", "media/image3.png"}})},
        {"word/endnotes.xml", "<w:endnotes" + ns_decls +
                                  "><w:endnote w:type=\"separator\" w:id=\"-1\"/>"
                                  "<w:endnote w:type=\"continuationSeparator\" w:id=\"0\"/>"
                                  "<w:endnote w:type=\"continuationNotice\" w:id=\"9\"/>"
                                  "<w:endnote w:id=\"1\"/><w:endnote w:id=\"2\"/></w:endnotes>"},
        {"word/comments.xml", "<w:comments" + ns_decls + ">" + comment("1", "AA01") +
                                  comment("2", "BB02") + comment("3", "CC03") + "</w:comments>"},
        {"word/commentsExtended.xml",
         "<w15:commentsEx xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">"
         "<w15:commentEx w15:paraId=\"AA01\" w15:done=\"0\"/>"
         "<w15:commentEx w15:paraId=\"BB02\" w15:done=\"0\"/>"
         "<w15:commentEx w15:paraId=\"CC03\" w15:done=\"1\"/></w15:commentsEx>"},
        {"word/commentsIds.xml",
         "<w16cid:commentsIds "
         "xmlns:w16cid=\"http://schemas.microsoft.com/office/word/2016/wordml/cid\">"
         "<w16cid:commentId w16cid:paraId=\"AA01\" w16cid:durableId=\"D01\"/>"
         "<w16cid:commentId w16cid:paraId=\"BB02\" w16cid:durableId=\"D02\"/>"
         "<w16cid:commentId w16cid:paraId=\"CC03\" w16cid:durableId=\"D03\"/>"
         "</w16cid:commentsIds>"},
        {"word/commentsExtensible.xml",
         "<w16cex:commentsExtensible "
         "xmlns:w16cex=\"http://schemas.microsoft.com/office/word/2018/wordml/cex\">"
         "<w16cex:commentExtensible w16cex:durableId=\"D01\"/>"
         "<w16cex:commentExtensible w16cex:durableId=\"D02\"/>"
         "<w16cex:commentExtensible w16cex:durableId=\"D03\"/>"
         "</w16cex:commentsExtensible>"},
        {"word/people.xml", people_xml({"A"})},
        {"stray.txt", "nothing relates to this"},
    };
}

// A source package on disk, opened, with its pruner.
struct source_package {
    // dir is declared before package because open() writes into it while package is being
    // initialised. main points into package, so it must not outlive it.
    test::temp_dir dir;
    zip_package package;
    const zip_entry* main = nullptr;
    std::unique_ptr<package_pruner> pruner;

    // With a path, the entries are ignored and the file is opened where it lies; without one, the
    // entries are written to source.docx first.
    explicit source_package(const test::zip_entries& entries, const fs::path& path = {})
        : package(open(entries, path, dir)) {
        if (path.empty()) {
            main = package.find("word/document.xml");
        } else {
            // Opened a second time only to learn which part is the main one. The name is then
            // looked up in this object's own package, because w and its entries are gone at the
            // end of this block.
            wordml_package w = wordml_package::open(path);
            main = package.find(w.main_part->name);
        }
        // Made here and not in the initialiser list, since main has to be found first. For a
        // damaged part this constructor is expected to throw, so no pruner exists for such a
        // source.
        pruner = std::make_unique<package_pruner>(package, *main);
    }

    static zip_package open(const test::zip_entries& entries, const fs::path& path,
                            const test::temp_dir& dir) {
        if (!path.empty()) return zip_package::open(path);
        test::write_zip(dir / "source.docx", entries);
        return zip_package::open(dir / "source.docx");
    }

    std::size_t index(const std::string& name) const {
        const zip_entry* e = package.find(name);
        // A misspelt name in a test fails with that name instead of leading to a null entry.
        if (!e) throw std::runtime_error("no entry " + name);
        return e->index;
    }

    // The entries of a part's copy, by name, inflated; the rewritten ones as rewritten.
    std::map<std::string, std::string> copy(const package_selection& s) const {
        std::map<std::string, std::string> files;
        for (const zip_entry& e : package.entries()) {
            // An entry that is not kept is left out even if it has a replacement, so such a
            // mistake would not show in the result; expect_consistent checks for it separately.
            if (!s.keep.at(e.index)) continue;
            // A replacement takes precedence over the bytes of the source.
            const auto r = s.replaced.find(e.index);
            files[e.name] = r != s.replaced.end() ? r->second : package.read(e, 1ull << 30);
        }
        for (const auto& [name, bytes] : s.added) files[name] = bytes;
        return files;
    }
};

// The body elements of a main part, parsed.
struct parsed_main {
    // Owns the tree that body and children point into; they are valid only as long as this object
    // lives.
    xml_doc_ptr doc;
    xmlNode* body = nullptr;
    std::vector<xmlNode*> children;  // of w:body

    explicit parsed_main(const std::string& xml) : doc(parse_xml(xml, "main")) {
        xmlNode* root = xmlDocGetRootElement(doc.get());
        // Matched by local name alone, whatever the prefix. Without a body the pointer stays null
        // and children stays empty.
        for (xmlNode* c = root->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE && as_view(c->name) == "body") body = c;
        }
        for (xmlNode* c = body ? body->children : nullptr; c; c = c->next) {
            // Text and comments between the elements are left out, so positions in children count
            // elements only.
            if (c->type == XML_ELEMENT_NODE) children.push_back(c);
        }
    }

    // What the elements [from, to) of the body refer to, with what the main part refers to
    // outside its body and the final section properties, as the engine gathers it.
    part_references refs(std::size_t from, std::size_t to) const {
        part_references r;
        // An end beyond the last element is cut off, so a range may reach too far without harm.
        for (std::size_t i = from; i < to && i < children.size(); ++i) {
            add_part_references(children[i], r);
        }
        // The last element is added even when the range already covers it. The ids are collected
        // in sets, so naming one twice changes nothing.
        if (!children.empty()) add_part_references(children.back(), r);
        xmlNode* root = xmlDocGetRootElement(doc.get());
        for (xmlNode* c = root->children; c; c = c->next) {
            if (c != body) add_part_references(c, r);
        }
        return r;
    }
};

// Parses a body of just the chosen paragraphs and the section properties. {image} thus names
// rIdImg from its paragraph and rIdHdr from the section properties, and {plain} names rIdHdr
// alone.
part_references rich_refs(std::initializer_list<int> paragraphs) {
    std::string body;
    for (int p : paragraphs) body += rich_body[static_cast<std::size_t>(p)];
    body += rich_body.back();
    const parsed_main main(main_xml(body));
    return main.refs(0, main.children.size());
}

// The values of the attribute `attr` of every element named `element` (local names), in order.
std::vector<std::string> values(const std::string& xml, const char* element, const char* attr) {
    const xml_doc_ptr doc = parse_xml(xml, "part");
    std::vector<std::string> found;
    // A queue makes the walk go level by level: siblings come in document order, but a match
    // higher in the tree comes before a deeper one that stands earlier in the text.
    std::deque<xmlNode*> todo{xmlDocGetRootElement(doc.get())};
    while (!todo.empty()) {
        xmlNode* n = todo.front();
        todo.pop_front();
        // The whole local name must match, so "footnote" does not pick up the root "footnotes".
        if (as_view(n->name) == element) {
            for (xmlAttr* a = n->properties; a; a = a->next) {
                if (as_view(a->name) == attr) {
                    // libxml2 allocates this string, so the pointer type must free it. The 1 asks
                    // for entities to be replaced: "&amp;" in the part comes back as "&".
                    const xml_char_ptr v(xmlNodeListGetString(doc.get(), a->children, 1));
                    found.emplace_back(as_view(v.get()));
                }
            }
        }
        for (xmlNode* c = n->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) todo.push_back(c);
        }
    }
    return found;
}

using name_set = std::vector<std::string>;

std::string folded_decoded(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // An escape needs two characters after the sign: in "a%20" the sign is at 1 and 3 is below
        // the size 4, so it becomes "a "; in "a%2" 3 is not below 3 and the sign is kept as it
        // stands. The two characters are read as a hexadecimal number.
        if (name[i] == '%' && i + 2 < name.size()) {
            out += static_cast<char>(std::stoi(std::string(name.substr(i + 1, 2)), nullptr, 16));
            // Skips the two digits; the loop's own step passes the sign.
            i += 2;
        } else {
            out += name[i];
        }
    }
    // Folding comes after decoding, so that a letter written as an escape is folded too: "%41"
    // becomes "A" and then matches "a".
    return fold_part_name(out);
}

// The part a relationships entry belongs to: "word/_rels/a.xml.rels" -> "word/a.xml".
std::optional<std::string> part_of_rels(const std::string& rels) {
    const auto at = rels.rfind("_rels/");
    if (at == std::string::npos || !rels.ends_with(".rels")) return std::nullopt;
    // "_rels/" must be a whole folder name. In "word/my_rels/a.rels" it is found behind a "y", so
    // that entry is no relationships part.
    if (at != 0 && rels[at - 1] != '/') return std::nullopt;
    // Drops the 6 characters of "_rels/" and the 5 of ".rels". For "word/_rels/a.xml.rels", 21
    // long with the folder at 5, this is "word/" and 21 - 5 - 6 - 5 = 5 characters, "a.xml".
    // "_rels/.rels" gives the empty name, which stands for the package.
    return rels.substr(0, at) + rels.substr(at + 6, rels.size() - at - 6 - 5);
}

// A relationship as the test reads it. An empty target means there is nothing in the package to
// follow, and both walks below skip it.
struct relationship_read {
    std::string id, target;  // target resolved, folded; empty when external or climbing out
};

// The test's own reading of a relationships part.
std::vector<relationship_read> read_rels(const std::string& rels_name, const std::string& xml) {
    std::vector<relationship_read> out;
    // Targets are relative to the part that owns them, so the owner is worked out from the entry's
    // name. An empty owner resolves them from the package root.
    const std::string part = part_of_rels(rels_name).value_or("");
    const xml_doc_ptr doc = parse_xml(xml, rels_name);
    for (xmlNode* c = xmlDocGetRootElement(doc.get())->children; c; c = c->next) {
        // Comments, text and foreign elements are passed over.
        if (!is_element(c, rel_ns, "Relationship")) continue;
        const auto get = [&](const char* a) {
            const xml_char_ptr v(xmlGetProp(c, as_xml(a)));
            return std::string(as_view(v.get()));
        };
        relationship_read r{get("Id"), ""};
        if (get("TargetMode") != "External") {
            // From word/charts/chart1.xml, "../embeddings/book1.xlsx" becomes
            // "word/embeddings/book1.xlsx". It is then decoded and folded, to be compared with
            // folded entry names.
            r.target = folded_decoded(resolve_part_target(part, get("Target")));
        }
        out.push_back(r);
    }
    return out;
}

// The folded names of the entries reached from the package root (and from `more` parts)
// through relationships, with the relationships entries of the parts reached.
std::set<std::string> reached_entries(const std::map<std::string, std::string>& files,
                                      const std::set<std::string>& more = {}) {
    std::map<std::string, std::string> by_folded;
    // Targets arrive folded while `files` is keyed by the names as written, so this map leads from
    // one to the other. Of two names that fold alike, the later one wins.
    for (const auto& [name, _] : files) by_folded[fold_part_name(name)] = name;
    std::set<std::string> reached;
    std::deque<std::string> todo{""};
    // The extra parts are starting points only: they enter the result just when some relationship
    // leads to them. Names missing from the files are ignored.
    for (const auto& f : more) {
        if (by_folded.contains(f)) todo.push_back(by_folded[f]);
    }
    while (!todo.empty()) {
        const std::string part = todo.front();
        todo.pop_front();
        const auto rels = by_folded.find(fold_part_name(relationships_part_of(part)));
        // A part without a relationships entry leads nowhere further, though it may itself have
        // been reached.
        if (rels == by_folded.end()) continue;
        // No relationship names a relationships entry, so it is counted as reached together with
        // the part it belongs to.
        reached.insert(rels->first);
        for (const auto& r : read_rels(rels->second, files.at(rels->second))) {
            if (r.target.empty() || !by_folded.contains(r.target)) continue;
            // Only a part reached for the first time is queued. This ends the walk when parts
            // relate to themselves or back to one another, as in the chart cycle of pruned_graph.
            if (reached.insert(r.target).second) todo.push_back(by_folded[r.target]);
        }
    }
    return reached;
}

// What every selection must hold: every relationship of a kept relationships part whose target
// the source has points at a kept entry; every kept entry is reached from the package root (or
// from what the source left unreached) unless the source did not reach it either; every content
// type override names a kept entry or one the source lacks; every rewritten part is well-formed.
void expect_consistent(const source_package& src, const package_selection& s) {
    std::map<std::string, std::string> source_files;
    for (const zip_entry& e : src.package.entries()) {
        source_files[e.name] = src.package.read(e, 1ull << 30);
    }
    std::set<std::string> source_names, kept_names;
    // Both sets hold folded names, since a target or override may differ from its entry in case.
    for (const auto& [name, _] : source_files) source_names.insert(fold_part_name(name));
    const auto files = src.copy(s);
    for (const auto& [name, _] : files) kept_names.insert(fold_part_name(name));

    for (const auto& [index, bytes] : s.replaced) {
        // The index of an entry is also its position in entries() and in keep.
        EXPECT_TRUE(s.keep[index]) << src.package.entries()[index].name;
        EXPECT_NO_THROW(parse_xml(bytes, src.package.entries()[index].name));
    }
    for (const auto& [name, bytes] : files) {
        if (!part_of_rels(name)) continue;
        // Relationships of parts the source itself does not reach are not read, as they may be
        // anything: one graph case stores "not even XML" in such an entry, and parsing it would
        // throw.
        if (!reached_entries(source_files).contains(fold_part_name(name))) continue;
        for (const auto& r : read_rels(name, bytes)) {
            // A target the source never had cannot have been lost, so only targets present there
            // must be kept.
            if (r.target.empty() || !source_names.contains(r.target)) continue;
            EXPECT_TRUE(kept_names.contains(r.target))
                << name << " relates " << r.id << " to " << r.target << ", which went";
        }
    }
    // Entries that nothing in the source leads to are the orphans. They stay in every copy, and
    // what they relate to has to stay with them.
    const auto reached_in_source = reached_entries(source_files);
    std::set<std::string> orphans;
    for (const auto& f : source_names) {
        if (!reached_in_source.contains(f)) orphans.insert(f);
    }
    // Starting from the orphans as well is what excuses a part like media/shared.png: the copy's
    // main part no longer names it, but the kept orphan.xml does.
    const auto reached = reached_entries(files, orphans);
    for (const auto& [name, _] : files) {
        const std::string f = fold_part_name(name);
        // No relationship leads to the content types, and orphans were unreached from the start,
        // so neither can be asked to be reached now.
        if (f == "[content_types].xml" || !reached_in_source.contains(f)) continue;
        EXPECT_TRUE(reached.contains(f)) << name << " is kept but nothing relates to it";
    }
    if (files.contains("[Content_Types].xml")) {
        for (const auto& part : values(files.at("[Content_Types].xml"), "Override", "PartName")) {
            // Override names begin with a slash and entry names do not: "/word/styles.xml" is
            // compared as "word/styles.xml".
            const std::string f = folded_decoded(part.substr(part.starts_with('/') ? 1 : 0));
            // An override of something the source lacked may stay; it is not the pruner's
            // leftover.
            if (source_names.contains(f)) {
                EXPECT_TRUE(kept_names.contains(f)) << "override of " << part << ", which went";
            }
        }
    }
}

void expect_kept(const source_package& src, const package_selection& s, const name_set& kept,
                 const name_set& dropped) {
    // index() throws for a name the source lacks, so a typing error among the dropped names cannot
    // pass as something that went.
    for (const auto& name : kept) EXPECT_TRUE(s.keep.at(src.index(name))) << name << " went";
    for (const auto& name : dropped) {
        EXPECT_FALSE(s.keep.at(src.index(name))) << name << " stayed";
    }
}

// --- What each part of the rich package keeps ---

struct keep_case {
    // Serves both as the label printed for a failing case and as part of the test's name.
    const char* what;
    std::vector<int> paragraphs;
    name_set kept, dropped;
};
void PrintTo(const keep_case& c, std::ostream* out) { *out << c.what; }

// Kept whatever the body shows.
const name_set always_kept = {"[Content_Types].xml",
                              "_rels/.rels",
                              "docProps/core.xml",
                              "word/document.xml",
                              "word/styles.xml",
                              "word/settings.xml",
                              "word/header1.xml",
                              "word/_rels/header1.xml.rels",
                              "word/media/image2.png",
                              "word/footnotes.xml",
                              "word/_rels/footnotes.xml.rels",
                              "word/endnotes.xml",
                              "word/media/orphan.png",
                              "stray.txt",
                              "word/_rels/document.xml.rels"};
// The main part names only the chart. The workbook is reached through the chart's own
// relationships, so the three must stay or go together.
const name_set chart_entries = {"word/charts/chart1.xml", "word/charts/_rels/chart1.xml.rels",
                                "word/embeddings/book1.xlsx"};
const name_set comment_entries = {"word/comments.xml", "word/commentsExtended.xml",
                                  "word/commentsIds.xml", "word/commentsExtensible.xml",
                                  "word/people.xml"};

// Takes the first list by value, so the shared constants stay unchanged. name_set is only an alias
// of a standard vector, so the operator is found because it is declared in this namespace, not
// through its operands.
name_set operator+(name_set a, const name_set& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class pruned_entries : public ::testing::TestWithParam<keep_case> {};

TEST_P(pruned_entries, keeps_what_the_part_reaches_and_drops_the_rest) {
    const keep_case& c = GetParam();
    const source_package src(rich_package());
    part_references refs;
    {
        // The parsed body is gone before select runs, so the references must not depend on the
        // tree they were gathered from.
        std::string body;
        for (int p : c.paragraphs) body += rich_body[static_cast<std::size_t>(p)];
        body += rich_body.back();
        const parsed_main main(main_xml(body));
        refs = main.refs(0, main.children.size());
    }
    const package_selection s = src.pruner->select(refs, {});
    // There is one flag for each entry of the source, kept or not.
    ASSERT_EQ(s.keep.size(), src.package.entries().size());
    expect_kept(src, s, always_kept + c.kept, c.dropped);
    // `added` is for entries the source does not have, and without added relationships none is
    // needed.
    EXPECT_TRUE(s.added.empty());
    expect_consistent(src, s);
}

// The footnote case goes through two steps: the body names footnote 2, and this in turn holds
// image3.png and the reference to comment 3, so the image and all comment entries stay. Where
// footnote 2 is not named, as with plain text or footnote 1, image3.png goes.
INSTANTIATE_TEST_SUITE_P(
    cases, pruned_entries,
    ::testing::Values(
        keep_case{"plain text carries no image, chart or comments",
                  {plain},
                  {},
                  name_set{"word/media/image1.png", "word/media/image3.png"} + chart_entries +
                      comment_entries},
        keep_case{"an image in the body", {image}, {"word/media/image1.png"}, chart_entries},
        keep_case{
            "a chart goes with its workbook", {chart}, chart_entries, {"word/media/image1.png"}},
        keep_case{"a footnote keeps its image and the comment inside it",
                  {footnote2_link},
                  name_set{"word/media/image3.png"} + comment_entries,
                  {"word/media/image1.png"}},
        keep_case{"a comment keeps the comments parts",
                  {footnote1_comment1},
                  comment_entries,
                  {"word/media/image3.png", "word/media/image1.png"}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

TEST(package_pruner, drops_the_overrides_and_relationships_of_what_went) {
    const source_package src(rich_package());
    const package_selection s = src.pruner->select(rich_refs({plain}), {});
    const auto files = src.copy(s);
    const auto overrides = values(files.at("[Content_Types].xml"), "Override", "PartName");
    // Seven of the thirteen overrides are left: the chart, the comments part, its three companions
    // and the people part lost theirs. The order of the source is kept.
    EXPECT_EQ(overrides, (name_set{"/word/document.xml", "/word/styles.xml", "/word/settings.xml",
                                   "/word/header1.xml", "/word/footnotes.xml", "/word/endnotes.xml",
                                   "/docProps/core.xml"}));
    // Defaults go by extension and not by entry, so they are left alone whatever was dropped.
    EXPECT_EQ(values(files.at("[Content_Types].xml"), "Default", "Extension"),
              (name_set{"rels", "xml", "png"}));
    // rIdImg, rIdChart and the external rIdLink went because no kept paragraph names them. Styles,
    // settings and notes stay unnamed because of their kind, and the header is named by the
    // section properties.
    EXPECT_EQ(values(files.at("word/_rels/document.xml.rels"), "Relationship", "Id"),
              (name_set{"rIdStyles", "rIdSettings", "rIdHdr", "rIdFn", "rIdEn"}));
    // The header's relationships are not ours to change.
    EXPECT_FALSE(s.replaced.contains(src.index("word/_rels/header1.xml.rels")));
}

// --- Notes and comments ---

struct notes_case {
    const char* what;
    std::vector<int> paragraphs;
    // The ids expected to stay, in the order of the source's parts and not by number.
    name_set footnotes, endnotes, footnote_rels;
    name_set comments, extended_paras, ids_paras, extensible_ids;  // empty: the parts went
};
void PrintTo(const notes_case& c, std::ostream* out) { *out << c.what; }

class pruned_notes : public ::testing::TestWithParam<notes_case> {};

TEST_P(pruned_notes, keeps_the_named_notes_and_the_separators) {
    const notes_case& c = GetParam();
    const source_package src(rich_package());
    std::string body;
    for (int p : c.paragraphs) body += rich_body[static_cast<std::size_t>(p)];
    body += rich_body.back();
    const parsed_main main(main_xml(body));
    const package_selection s = src.pruner->select(main.refs(0, main.children.size()), {});
    const auto files = src.copy(s);

    // The separators are kept by their type, not by being named, so they are expected in every
    // case.
    EXPECT_EQ(values(files.at("word/footnotes.xml"), "footnote", "id"), c.footnotes);
    EXPECT_EQ(values(files.at("word/endnotes.xml"), "endnote", "id"), c.endnotes);
    EXPECT_EQ(values(files.at("word/_rels/footnotes.xml.rels"), "Relationship", "Id"),
              c.footnote_rels);
    if (c.comments.empty()) {
        for (const auto& name : comment_entries) EXPECT_FALSE(files.contains(name)) << name;
        for (const auto& id :
             values(files.at("word/_rels/document.xml.rels"), "Relationship", "Id")) {
            // The prefix covers the comments part and its three companions, and the people part is
            // checked by its own id. A relationship left behind would point at an entry that is
            // gone.
            EXPECT_FALSE(id.starts_with("rIdCm") || id == "rIdPeople") << id;
        }
    } else {
        EXPECT_EQ(values(files.at("word/comments.xml"), "comment", "id"), c.comments);
        EXPECT_EQ(values(files.at("word/commentsExtended.xml"), "commentEx", "paraId"),
                  c.extended_paras);
        EXPECT_EQ(values(files.at("word/commentsIds.xml"), "commentId", "paraId"), c.ids_paras);
        EXPECT_EQ(values(files.at("word/commentsExtensible.xml"), "commentExtensible", "durableId"),
                  c.extensible_ids);
        EXPECT_EQ(values(files.at("word/people.xml"), "person", "author"), name_set{"A"});
    }
    expect_consistent(src, s);
}

INSTANTIATE_TEST_SUITE_P(
    cases, pruned_notes,
    ::testing::Values(notes_case{"no note named: separators and the note the settings name",
                                 {plain},
                                 {"-1", "0", "5"},
                                 {"-1", "0", "9"},
                                 {},
                                 {},
                                 {},
                                 {},
                                 {}},
                      notes_case{"footnote 1 and comment 1",
                                 {footnote1_comment1},
                                 {"-1", "0", "1", "5"},
                                 {"-1", "0", "9"},
                                 {"rIdFnLink"},
                                 {"1"},
                                 {"AA01"},
                                 {"AA01"},
                                 {"D01"}},
                      notes_case{"footnote 2 brings its image and the comment it holds",
                                 {footnote2_link},
                                 {"-1", "0", "2", "5"},
                                 {"-1", "0", "9"},
                                 {"rIdFnImg"},
                                 {"3"},
                                 {"CC03"},
                                 {"CC03"},
                                 {"D03"}},
                      notes_case{"all notes named in the body",
                                 {footnote1_comment1, footnote2_link, endnote1},
                                 {"-1", "0", "1", "2", "5"},
                                 {"-1", "0", "9", "1"},
                                 {"rIdFnLink", "rIdFnImg"},
                                 {"1", "3"},
                                 {"AA01", "CC03"},
                                 {"AA01", "CC03"},
                                 {"D01", "D03"}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

TEST(package_pruner, keeps_the_kept_notes_text_as_it_was) {
    const source_package src(rich_package());
    const package_selection s = src.pruner->select(rich_refs({footnote1_comment1}), {});
    std::string expected = rich_footnotes;
    // Only these two are named by neither the paragraph, the settings nor their type; 5 is held by
    // the settings.
    for (const char* gone : {"<w:footnote w:id=\"2\">", "<w:footnote w:id=\"7\">"}) {
        const auto at = expected.find(gone);
        // 13 is the length of "</w:footnote>", so the closing tag is cut as well. The closing tag
        // of the root does not match, since an "s" follows there instead of ">".
        expected.erase(at, expected.find("</w:footnote>", at) + 13 - at);
    }
    // The comparison is byte for byte: a rewritten part must be the source text with whole notes
    // cut out, not a tree written anew.
    EXPECT_EQ(s.replaced.at(src.index("word/footnotes.xml")), expected);
}

TEST(package_pruner, keeps_a_footnote_a_kept_header_names) {
    auto entries = rich_package();
    for (auto& [name, bytes] : entries) {
        if (name == "word/header1.xml") {
            // The header is kept because the section properties name rIdHdr, so the notes it
            // refers to count as named too. The body names none, and the only way to footnote 7 is
            // through this part.
            bytes = "<w:hdr" + ns_decls +
                    "><w:p><w:r><w:footnoteReference w:id=\"7\"/></w:r></w:p></w:hdr>";
        }
    }
    const source_package src(entries);
    const package_selection s = src.pruner->select(rich_refs({plain}), {});
    EXPECT_EQ(values(src.copy(s).at("word/footnotes.xml"), "footnote", "id"),
              (name_set{"-1", "0", "5", "7"}));
}

TEST(package_pruner, keeps_what_a_notes_part_uses_outside_its_notes) {
    auto entries = rich_package();
    for (auto& [name, bytes] : entries) {
        if (name == "word/footnotes.xml") {
            // Placed just before the closing tag of the root, so it belongs to no note and cannot
            // go with one.
            bytes.insert(bytes.find("</w:footnotes>"),
                         "<w:extra><a:blip r:embed=\"rIdFnImg\"/></w:extra>");
        }
    }
    const source_package src(entries);
    const package_selection s = src.pruner->select(rich_refs({plain}), {});
    // Both footnote 2 and the extra element use rIdFnImg. The note goes, but the relationship and
    // its image must stay for the element that remains.
    EXPECT_TRUE(s.keep[src.index("word/media/image3.png")]);
    // Footnote 2 went with its image; the element outside the notes stayed with its own.
    EXPECT_EQ(values(src.copy(s).at("word/footnotes.xml"), "blip", "embed"),
              (name_set{"rIdFnImg"}));
    expect_consistent(src, s);
}

// --- Comments threads and their authors ---

// Comments 1 and 3 begin threads: 2 answers 1; 4 answers 3 and 5 answers 4. Comment 2 holds a
// link. People lists one more person than wrote comments.
test::zip_entries threads_package() {
    const std::string w15 = "http://schemas.microsoft.com/office/word/2012/wordml";
    // Paragraph ids are "0A00000" and durable ids "D", each followed by the comment's id.
    // pruned_threads builds its expected values by the same rule, so the two must change together.
    const std::vector<std::vector<std::string>> comments = {
        // id, author, paragraph id, paragraph id answered
        {"1", "Ann", "0A000001", ""},         {"2", "Bob", "0A000002", "0A000001"},
        {"3", "Cy", "0A000003", ""},          {"4", "Ann", "0A000004", "0A000003"},
        {"5", "Bob", "0A000005", "0A000004"},
    };
    std::string comments_part = "<w:comments" + ns_decls + ">";
    std::string extended = "<w15:commentsEx xmlns:w15=\"" + w15 + "\">";
    std::string ids =
        "<w16cid:commentsIds "
        "xmlns:w16cid=\"http://schemas.microsoft.com/office/word/2016/wordml/cid\">";
    std::string extensible =
        "<w16cex:commentsExtensible "
        "xmlns:w16cex=\"http://schemas.microsoft.com/office/word/2018/wordml/cex\">";
    for (const auto& c : comments) {
        // Only comment 2 holds a link, which shows whether the relationships of the comments part
        // are pruned along with the comments.
        const std::string link = c[0] == "2" ? "<w:hyperlink r:id=\"rIdLink2\"/>" : "";
        comments_part += "<w:comment w:id=\"" + c[0] + "\" w:author=\"" + c[1] +
                         "\"><w:p w14:paraId=\"" + c[2] + "\">" + link + "</w:p></w:comment>";
        extended += "<w15:commentEx w15:paraId=\"" + c[2] + "\"" +
                    (c[3].empty() ? "" : " w15:paraIdParent=\"" + c[3] + "\"") +
                    " w15:done=\"0\"/>";
        ids +=
            "<w16cid:commentId w16cid:paraId=\"" + c[2] + "\" w16cid:durableId=\"D" + c[0] + "\"/>";
        extensible += "<w16cex:commentExtensible w16cex:durableId=\"D" + c[0] + "\"/>";
    }
    std::string body;
    // The body refers to all five comments, but the tests set comment_ids themselves, so that any
    // mix of them can be tried without another body.
    for (const auto& c : comments) {
        body += "<w:p><w:r><w:commentReference w:id=\"" + c[0] + "\"/></w:r></w:p>";
    }
    return {
        {"[Content_Types].xml",
         content_types_xml({"/word/document.xml", "/word/comments.xml",
                            "/word/commentsExtended.xml", "/word/commentsIds.xml",
                            "/word/commentsExtensible.xml", "/word/people.xml"})},
        {"_rels/.rels", package_rels()},
        {"word/document.xml", main_xml(body)},
        {"word/_rels/document.xml.rels",
         rels_xml(with_comment_relationships({{"rIdStyles", "styles", "styles.xml"}}))},
        {"word/styles.xml", test::styles_xml({{"Normal", "Normal"}})},
        {"word/comments.xml", comments_part + "</w:comments>"},
        {"word/_rels/comments.xml.rels",
         rels_xml({{"rIdLink2", "hyperlink", "https://example.com/", true}})},
        {"word/commentsExtended.xml", extended + "</w15:commentsEx>"},
        {"word/commentsIds.xml", ids + "</w16cid:commentsIds>"},
        {"word/commentsExtensible.xml", extensible + "</w16cex:commentsExtensible>"},
        {"word/people.xml", people_xml({"Ann", "Bob", "Cy", "Dee"})},
    };
}

struct thread_case {
    const char* what;
    // The ids the part refers to. The comments expected to stay can be fewer, because a reply goes
    // when the comment it answers is missing.
    std::set<std::string> referenced;
    name_set comments, authors;  // none: the comments parts and people went
    name_set comment_links;
};
void PrintTo(const thread_case& c, std::ostream* out) { *out << c.what; }

class pruned_threads : public ::testing::TestWithParam<thread_case> {};

TEST_P(pruned_threads, keep_the_referenced_comments_with_what_they_answer_and_their_authors) {
    const thread_case& c = GetParam();
    const source_package src(threads_package());
    part_references refs;
    // Nothing else is named, so whatever stays of the comments stays on account of these ids.
    refs.comment_ids = c.referenced;
    const package_selection s = src.pruner->select(refs, {});
    const auto files = src.copy(s);
    // No comment left means that the parts go as a whole, the relationships of the comments part
    // included, instead of being kept empty.
    if (c.comments.empty()) {
        for (const auto& name : comment_entries) EXPECT_FALSE(files.contains(name)) << name;
        EXPECT_FALSE(files.contains("word/_rels/comments.xml.rels"));
        EXPECT_EQ(values(files.at("word/_rels/document.xml.rels"), "Relationship", "Id"),
                  name_set{"rIdStyles"});
    } else {
        EXPECT_EQ(values(files.at("word/comments.xml"), "comment", "id"), c.comments);
        name_set paras, durable;
        for (const auto& id : c.comments) {
            // Comment "3" gives "0A000003" and "D3", as threads_package wrote them.
            paras.push_back("0A00000" + id);
            durable.push_back("D" + id);
        }
        EXPECT_EQ(values(files.at("word/commentsExtended.xml"), "commentEx", "paraId"), paras);
        EXPECT_EQ(values(files.at("word/commentsIds.xml"), "commentId", "paraId"), paras);
        EXPECT_EQ(values(files.at("word/commentsExtensible.xml"), "commentExtensible", "durableId"),
                  durable);
        EXPECT_EQ(values(files.at("word/people.xml"), "person", "author"), c.authors);
        // rIdLink2 stays only along with comment 2. When other comments stay without it, the
        // relationships entry is still in the copy, with no relationship in it.
        EXPECT_EQ(values(files.at("word/_rels/comments.xml.rels"), "Relationship", "Id"),
                  c.comment_links);
    }
    expect_consistent(src, s);
}

// A comment stays when it is referenced and the one it answers stays, all the way up the thread.
// With {"4", "5"}, 4 answers the missing 3 and goes, and so 5 goes too, although 4 was referenced.
// With {"3", "5"}, 5 answers the missing 4, so only 3 and its author Cy are left. Dee wrote
// nothing and is never expected.
INSTANTIATE_TEST_SUITE_P(
    cases, pruned_threads,
    ::testing::Values(
        thread_case{
            "a comment and its reply", {"1", "2"}, {"1", "2"}, {"Ann", "Bob"}, {"rIdLink2"}},
        thread_case{"a reply without its comment", {"2"}, {}, {}, {}},
        thread_case{
            "a reply without its comment beside another comment", {"2", "3"}, {"3"}, {"Cy"}, {}},
        thread_case{"a whole thread", {"3", "4", "5"}, {"3", "4", "5"}, {"Ann", "Bob", "Cy"}, {}},
        thread_case{"a thread without its first comment", {"4", "5"}, {}, {}, {}},
        thread_case{
            "the last reply of a thread without the one it answers", {"3", "5"}, {"3"}, {"Cy"}, {}},
        thread_case{"no comment", {}, {}, {}, {}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

TEST(part_references, name_a_comment_by_its_reference_alone) {
    // Comment 1 has a range but no reference, 2 has both, split over two paragraphs, and 3 has a
    // reference alone. Only the reference counts, which gives 2 and 3.
    const parsed_main main(
        main_xml("<w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:t>x</w:t></w:r>"
                 "<w:commentRangeEnd w:id=\"1\"/><w:commentRangeStart w:id=\"2\"/></w:p>"
                 "<w:p><w:commentRangeEnd w:id=\"2\"/><w:r><w:commentReference w:id=\"2\"/></w:r>"
                 "<w:r><w:commentReference w:id=\"3\"/></w:r></w:p>"));
    part_references refs;
    for (xmlNode* c : main.children) add_part_references(c, refs);
    EXPECT_EQ(refs.comment_ids, (std::set<std::string>{"2", "3"}));
}

// --- Signatures ---

const std::string signatures = "http://schemas.openxmlformats.org/package/2006/relationships/";

// The rich package signed: the package root relates the signatures' origin, which relates two
// signatures, each typed by an override beside the default for the origin's extension.
test::zip_entries signed_package() {
    test::zip_entries entries = rich_package();
    for (auto& [name, bytes] : entries) {
        if (name == "_rels/.rels") {
            bytes = rels_xml(
                {{"rId1", "officeDocument", "word/document.xml"},
                 {"rIdSig", signatures + "digital-signature/origin", "_xmlsignatures/origin.sigs"},
                 {"rId2", signatures + "metadata/core-properties", "docProps/core.xml"}});
        } else if (name == "[Content_Types].xml") {
            bytes.replace(
                bytes.find("</Types>"), 8,
                "<Default Extension=\"sigs\" ContentType=\"application/"
                "vnd.openxmlformats-package.digital-signature-origin\"/>"
                "<Override PartName=\"/_xmlsignatures/sig1.xml\" ContentType=\"application/"
                "vnd.openxmlformats-package.digital-signature-xmlsignature+xml\"/>"
                "<Override PartName=\"/_xmlsignatures/sig2.xml\" ContentType=\"application/"
                "vnd.openxmlformats-package.digital-signature-xmlsignature+xml\"/>"
                "</Types>");
        }
    }
    entries.insert(entries.end(),
                   {{"_xmlsignatures/origin.sigs", ""},
                    {"_xmlsignatures/_rels/origin.sigs.rels",
                     rels_xml({{"rIdS1", signatures + "digital-signature/signature", "sig1.xml"},
                               {"rIdS2", signatures + "digital-signature/signature", "sig2.xml"}})},
                    {"_xmlsignatures/sig1.xml", "<Signature/>"},
                    {"_xmlsignatures/sig2.xml", "<Signature/>"}});
    return entries;
}

TEST(package_pruner, drops_the_signatures_the_part_cannot_hold) {
    const source_package src(signed_package());
    const package_selection s = src.pruner->select(rich_refs({image}), {});
    expect_kept(src, s, {"_rels/.rels", "docProps/core.xml", "word/media/image1.png"},
                {"_xmlsignatures/origin.sigs", "_xmlsignatures/_rels/origin.sigs.rels",
                 "_xmlsignatures/sig1.xml", "_xmlsignatures/sig2.xml"});
    const auto files = src.copy(s);
    EXPECT_EQ(values(files.at("_rels/.rels"), "Relationship", "Id"), (name_set{"rId1", "rId2"}));
    const auto overrides = values(files.at("[Content_Types].xml"), "Override", "PartName");
    EXPECT_EQ(std::count_if(overrides.begin(), overrides.end(),
                            [](const auto& o) { return o.starts_with("/_xmlsignatures/"); }),
              0);
    expect_consistent(src, s);
}

// --- External targets beside the document ---

// `rels` with `more` after its relationships.
std::string with_relationships(const std::string& rels, const std::vector<rel>& more) {
    const std::string inside = rels_xml(more);
    const auto from = inside.find("<Relationship ");
    std::string out = rels;
    out.insert(out.rfind("</Relationships>"),
               from == std::string::npos ? "" : inside.substr(from, inside.rfind("</") - from));
    return out;
}

struct external_case {
    const char* what;
    std::string type, target;
    std::string relocated;  // from a folder whose reference to the source's is "../../docs/"
};

const std::vector<external_case> external_cases = {
    {"a sub-document beside the source", "subDocument", "chapters/ch1.docx",
     "../../docs/chapters/ch1.docx"},
    {"a hyperlink written with backslashes", "hyperlink", "..\\shared\\b.docx",
     "../../shared/b.docx"},
    {"a hyperlink to a bookmark of a file beside it", "hyperlink", "my%20b.docx#_Toc2",
     "../../docs/my%20b.docx#_Toc2"},
    {"a web address", "hyperlink", "https://example.com/a.docx", "https://example.com/a.docx"},
    {"a mail address", "hyperlink", "mailto:someone@example.com", "mailto:someone@example.com"},
    {"a file address", "hyperlink", "file:///C:/docs/ch1.docx", "file:///C:/docs/ch1.docx"},
    {"a drive's path", "subDocument", "C:\\docs\\ch1.docx", "C:\\docs\\ch1.docx"},
    {"a network share", "hyperlink", "\\\\server\\share\\b.docx", "\\\\server\\share\\b.docx"},
    {"a path from the root", "hyperlink", "/docs/b.docx", "/docs/b.docx"},
    {"a fragment alone", "hyperlink", "#_Toc2", "#_Toc2"},
};

// The rich package with every case's relationship in the main part's relationships (rIdX0,
// rIdX1...), one more in the header's, and footnote 1's link to a file beside it; with `more`
// entries after them and `package_more` among the package's relationships.
test::zip_entries with_external_targets(const test::zip_entries& more = {},
                                        const std::vector<rel>& package_more = {}) {
    test::zip_entries entries = rich_package();
    std::vector<rel> main_more;
    for (std::size_t i = 0; i < external_cases.size(); ++i) {
        main_more.push_back(
            {"rIdX" + std::to_string(i), external_cases[i].type, external_cases[i].target, true});
    }
    for (auto& [name, bytes] : entries) {
        if (name == "word/_rels/document.xml.rels") bytes = with_relationships(bytes, main_more);
        if (name == "word/_rels/header1.xml.rels") {
            bytes = with_relationships(bytes, {{"rIdHx", "hyperlink", "notes/h.docx", true}});
        }
        if (name == "word/_rels/footnotes.xml.rels") {
            bytes.replace(bytes.find("https://example.org/"), 20, "f.docx");
        }
        if (name == "_rels/.rels") bytes = with_relationships(bytes, package_more);
    }
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
}

// What a part with an image, a link and both footnotes names, the cases' relationships
// included.
part_references external_refs() {
    part_references refs = rich_refs({image, footnote1_comment1, footnote2_link});
    for (std::size_t i = 0; i < external_cases.size(); ++i) {
        refs.relationship_ids.insert("rIdX" + std::to_string(i));
    }
    return refs;
}

// The target of the relationship `id` in a relationships part.
std::string target_of(const std::string& rels, const std::string& id) {
    const auto ids = values(rels, "Relationship", "Id");
    const auto targets = values(rels, "Relationship", "Target");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == id) return targets.at(i);
    }
    return "(none)";
}

TEST(package_pruner, gives_targets_beside_the_document_anew_from_the_parts_folder) {
    const source_package src(with_external_targets());
    EXPECT_TRUE(src.pruner->has_folder_relative_targets());
    const package_selection s = src.pruner->select(external_refs(), {}, "../../docs/");
    const auto files = src.copy(s);
    const std::string& main = files.at("word/_rels/document.xml.rels");
    for (std::size_t i = 0; i < external_cases.size(); ++i) {
        EXPECT_EQ(target_of(main, "rIdX" + std::to_string(i)), external_cases[i].relocated)
            << external_cases[i].what;
    }
    // What is not beside it stays; the stories' relationships are given anew too.
    EXPECT_EQ(target_of(main, "rIdLink"), "https://example.com/");
    EXPECT_EQ(target_of(main, "rIdImg"), "media/image1.png");
    EXPECT_EQ(target_of(files.at("word/_rels/header1.xml.rels"), "rIdHx"),
              "../../docs/notes/h.docx");
    EXPECT_EQ(target_of(files.at("word/_rels/header1.xml.rels"), "rIdH"), "media/image2.png");
    EXPECT_EQ(target_of(files.at("word/_rels/footnotes.xml.rels"), "rIdFnLink"),
              "../../docs/f.docx");
    EXPECT_EQ(values(main, "Relationship", "TargetMode").size(), external_cases.size() + 1);
    expect_consistent(src, s);

    // A part in the source's folder changes none of them.
    const package_selection here = src.pruner->select(external_refs(), {});
    EXPECT_FALSE(here.replaced.contains(src.index("word/_rels/header1.xml.rels")));
    const auto kept_here = src.copy(here);
    for (std::size_t i = 0; i < external_cases.size(); ++i) {
        EXPECT_EQ(
            target_of(kept_here.at("word/_rels/document.xml.rels"), "rIdX" + std::to_string(i)),
            external_cases[i].target);
    }
}

TEST(package_pruner, leaves_hyperlinks_to_the_hyperlink_base_the_package_gives) {
    const source_package src(with_external_targets(
        {{"docProps/app.xml",
          "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "extended-properties\"><HyperlinkBase>https://example.com/book/</HyperlinkBase>"
          "</Properties>"}},
        {{"rIdApp", "extended-properties", "docProps/app.xml"}}));
    const package_selection s = src.pruner->select(external_refs(), {}, "../../docs/");
    const auto files = src.copy(s);
    const std::string& main = files.at("word/_rels/document.xml.rels");
    for (std::size_t i = 0; i < external_cases.size(); ++i) {
        EXPECT_EQ(target_of(main, "rIdX" + std::to_string(i)), external_cases[i].type == "hyperlink"
                                                                   ? external_cases[i].target
                                                                   : external_cases[i].relocated)
            << external_cases[i].what;
    }
    EXPECT_EQ(target_of(files.at("word/_rels/header1.xml.rels"), "rIdHx"), "notes/h.docx");
}

TEST(package_pruner, has_no_targets_to_give_anew_without_relative_external_ones) {
    const source_package src(rich_package());
    EXPECT_FALSE(src.pruner->has_folder_relative_targets());
    const package_selection s = src.pruner->select(rich_refs({plain}), {}, "../../docs/");
    EXPECT_FALSE(s.replaced.contains(src.index("word/_rels/header1.xml.rels")));
}

// --- Nothing to change ---

TEST(package_pruner, rewrites_nothing_when_everything_is_named) {
    const source_package src(rich_package());
    part_references refs = rich_refs({image, chart, footnote1_comment1, footnote2_link, endnote1});
    // These three ids are named by no paragraph, header or note of the rich package. Without them
    // the notes and comments parts would be rewritten even though every paragraph is there.
    refs.footnote_ids.insert("7");
    refs.endnote_ids.insert("2");
    refs.comment_ids.insert("2");
    const package_selection s = src.pruner->select(refs, {});
    // An unchanged part must not appear among the replacements at all, not even with identical
    // bytes.
    EXPECT_TRUE(s.replaced.empty());
    EXPECT_TRUE(s.added.empty());
    EXPECT_EQ(std::count(s.keep.begin(), s.keep.end(), false), 0);
}

TEST(package_pruner, answers_several_threads_at_once_as_it_answers_one) {
    const source_package src(rich_package());
    const std::vector<part_references> refs = {rich_refs({plain}), rich_refs({image}),
                                               rich_refs({chart}), rich_refs({footnote1_comment1}),
                                               rich_refs({footnote2_link, endnote1})};
    const std::vector<added_relationship> added = {{"rIdNext", office + "hyperlink", "b.docx"}};
    // The answers of one thread come first and serve as the measure for those given at the same
    // time.
    std::vector<package_selection> alone;
    for (const auto& r : refs) alone.push_back(src.pruner->select(r, added));
    // Sized before the threads start, so that each writes its own element and none moves the
    // others by growing the vector.
    std::vector<package_selection> together(refs.size());
    {
        // std::jthread joins when destroyed, so the end of this block waits for all results before
        // they are compared.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < refs.size(); ++i) {
            // i is captured by value because the loop changes it while the threads run. The
            // pruner, refs and added are shared by all threads, so select must not alter them
            // unguarded.
            threads.emplace_back([&, i] { together[i] = src.pruner->select(refs[i], added); });
        }
    }
    for (std::size_t i = 0; i < refs.size(); ++i) {
        EXPECT_EQ(together[i].keep, alone[i].keep) << i;
        EXPECT_EQ(together[i].replaced, alone[i].replaced) << i;
    }
}

// --- Added relationships ---

TEST(package_pruner, puts_added_relationships_into_the_main_parts_relationships) {
    const source_package src(rich_package());
    // The target holds "&", "<" and ">", which must be escaped when written; otherwise the
    // rewritten part would not parse or would give another target.
    const package_selection s = src.pruner->select(
        rich_refs({image}), {{"rIdPart2", office + "hyperlink", "part 2.docx?a=1&b=<2>"}});
    const std::string rels = s.replaced.at(src.index("word/_rels/document.xml.rels"));
    // The added relationship comes after those kept from the source.
    EXPECT_EQ(
        values(rels, "Relationship", "Id"),
        (name_set{"rIdStyles", "rIdSettings", "rIdHdr", "rIdImg", "rIdFn", "rIdEn", "rIdPart2"}));
    EXPECT_EQ(values(rels, "Relationship", "Target").back(), "part 2.docx?a=1&b=<2>");
    // The source's own external link, rIdLink, is not named by the image paragraph and went, so
    // the single mode seen here belongs to the added one. It was not asked for in the call and
    // comes from the default.
    EXPECT_EQ(values(rels, "Relationship", "TargetMode"), (name_set{"External"}));
    expect_consistent(src, s);
}

TEST(package_pruner, refuses_added_ids_that_are_taken) {
    const source_package src(rich_package());
    // An id may clash with the source or within the added list itself. A relationship id has to be
    // unique in its part, or a reference to it would be ambiguous.
    const std::vector<std::vector<added_relationship>> cases = {
        {{"rIdImg", office + "hyperlink", "a.docx"}},  // one of the source's, even when dropped
        {{"rIdNew", office + "hyperlink", "a.docx"}, {"rIdNew", office + "hyperlink", "b.docx"}},
    };
    for (const auto& added : cases) {
        EXPECT_THROW(src.pruner->select(rich_refs({plain}), added), quirelane::error);
    }
    // The set holds all ids of the source, those a selection would drop included, so a caller can
    // pick a free one before calling select.
    EXPECT_TRUE(src.pruner->main_relationship_ids().contains("rIdCmExt"));
}

struct no_rels_case {
    const char* what;
    bool rels_default;
    bool content_types_rewritten;
};
void PrintTo(const no_rels_case& c, std::ostream* out) { *out << c.what; }

class pruned_main_without_relationships : public ::testing::TestWithParam<no_rels_case> {};

TEST_P(pruned_main_without_relationships, gets_them_only_when_some_are_added) {
    // The main part has no relationships entry here. The override for "/_rels/.rels" types the
    // package's own relationships in the case that leaves out the default.
    const source_package src({
        {"[Content_Types].xml",
         content_types_xml({"/word/document.xml", "/_rels/.rels"}, GetParam().rels_default)},
        {"_rels/.rels", package_rels()},
        {"word/document.xml", main_xml("<w:p/>")},
    });
    // With nothing to add, the missing entry must not be created.
    const package_selection untouched = src.pruner->select({}, {});
    EXPECT_TRUE(untouched.replaced.empty());
    EXPECT_TRUE(untouched.added.empty());

    const package_selection s = src.pruner->select({}, {{"rIdL", office + "hyperlink", "b.docx"}});
    // The new entry is found under its name and not an index, because the source has no entry to
    // replace.
    ASSERT_TRUE(s.added.contains("word/_rels/document.xml.rels"));
    EXPECT_EQ(values(s.added.at("word/_rels/document.xml.rels"), "Relationship", "Target"),
              (name_set{"b.docx"}));
    // The content types change only when they must: with a default for "rels" the new entry is
    // typed already, and without it an override has to be added.
    EXPECT_EQ(s.replaced.contains(src.index("[Content_Types].xml")),
              GetParam().content_types_rewritten);
    const auto overrides = values(src.copy(s).at("[Content_Types].xml"), "Override", "PartName");
    EXPECT_EQ(std::count(overrides.begin(), overrides.end(), "/word/_rels/document.xml.rels"),
              GetParam().content_types_rewritten ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(cases, pruned_main_without_relationships,
                         ::testing::Values(no_rels_case{"typed by a default", true, false},
                                           no_rels_case{"needing an override", false, true}),
                         [](const auto& info) {
                             return test::case_name(info.index, info.param.what);
                         });

// --- Odd and hostile relationship graphs ---

struct graph_case {
    const char* what;
    // Short or whole types, as rels_xml takes them; targets are relative to word/.
    std::vector<rel> main_rels;  // besides styles
    test::zip_entries entries;   // besides the content types, package rels, main and styles
    // Relationship ids handed to select directly, since the body of these packages is one empty
    // paragraph and refers to nothing.
    std::vector<std::string> named;
    name_set kept, dropped;
};
void PrintTo(const graph_case& c, std::ostream* out) { *out << c.what; }

test::zip_entries graph_package(const graph_case& c) {
    std::vector<rel> rels = {{"rIdStyles", "styles", "styles.xml"}};
    rels.insert(rels.end(), c.main_rels.begin(), c.main_rels.end());
    test::zip_entries entries = {
        {"[Content_Types].xml", content_types_xml({"/word/document.xml", "/WORD/MEDIA/CASE.PNG"})},
        {"_rels/.rels", package_rels()},
        {"word/document.xml", main_xml("<w:p/>")},
        {"word/_rels/document.xml.rels", rels_xml(rels)},
        {"word/styles.xml", test::styles_xml({{"Normal", "Normal"}})},
    };
    entries.insert(entries.end(), c.entries.begin(), c.entries.end());
    return entries;
}

class pruned_graph : public ::testing::TestWithParam<graph_case> {};

TEST_P(pruned_graph, selects_without_looping_or_losing_what_is_named) {
    const graph_case& c = GetParam();
    const source_package src(graph_package(c));
    part_references refs;
    refs.relationship_ids.insert(c.named.begin(), c.named.end());
    const package_selection s = src.pruner->select(refs, {});
    // Styles and the main part are expected in every case, named or not.
    expect_kept(src, s, name_set{"word/styles.xml", "word/document.xml"} + c.kept, c.dropped);
    expect_consistent(src, s);
}

// Defined below ns_decls because objects of one file are initialised in the order they are
// defined.
const std::string header_xml = "<w:hdr" + ns_decls + "/>";

// Which unnamed targets go depends on the kind: an image does, a relationship of an unknown type
// does not. "../../outside.png" leads above the package from word/, so it never means the entry
// outside.png, which stays as an orphan. rIdExt spells the same target as rIdImg9 but is external,
// so naming it does not save the image. A repeated id cannot tell its relationships apart, so both
// are kept.
INSTANTIATE_TEST_SUITE_P(
    cases, pruned_graph,
    ::testing::Values(
        graph_case{
            "a chart relating back to the main part and to itself, unnamed",
            {{"rIdChart", "chart", "charts/chart1.xml"}},
            {{"word/charts/chart1.xml", "<chart/>"},
             {"word/charts/_rels/chart1.xml.rels",
              rels_xml({{"r1", "other", "../document.xml"}, {"r2", "other", "chart1.xml"}})}},
            {},
            {},
            {"word/charts/chart1.xml", "word/charts/_rels/chart1.xml.rels"}},
        graph_case{
            "the same cycle, named",
            {{"rIdChart", "chart", "charts/chart1.xml"}},
            {{"word/charts/chart1.xml", "<chart/>"},
             {"word/charts/_rels/chart1.xml.rels",
              rels_xml({{"r1", "other", "../document.xml"}, {"r2", "other", "chart1.xml"}})}},
            {"rIdChart"},
            {"word/charts/chart1.xml", "word/charts/_rels/chart1.xml.rels"},
            {}},
        graph_case{"a header relating to itself",
                   {{"rIdHdr", "header", "header1.xml"}},
                   {{"word/header1.xml", header_xml},
                    {"word/_rels/header1.xml.rels", rels_xml({{"r1", "header", "header1.xml"}})}},
                   {"rIdHdr"},
                   {"word/header1.xml", "word/_rels/header1.xml.rels"},
                   {}},
        graph_case{
            "targets climbing out of the package or missing",
            {{"rIdUp", "image", "../../outside.png"}, {"rIdGone", "image", "media/gone.png"}},
            {{"outside.png", "x"}},
            {"rIdUp", "rIdGone"},
            {"outside.png"},
            {}},
        graph_case{"an external target is never a part",
                   {{"rIdExt", "hyperlink", "media/image9.png", true},
                    {"rIdImg9", "image", "media/image9.png"}},
                   {{"word/media/image9.png", "x"}},
                   {"rIdExt"},
                   {},
                   {"word/media/image9.png"}},
        graph_case{
            "duplicate ids are kept together",
            {{"rIdDup", "image", "media/a.png"},
             {"rIdDup", "image", "media/b.png"},
             {"rIdOther", "image", "media/c.png"}},
            {{"word/media/a.png", "a"}, {"word/media/b.png", "b"}, {"word/media/c.png", "c"}},
            {"rIdDup"},
            {"word/media/a.png", "word/media/b.png"},
            {"word/media/c.png"}},
        graph_case{"part names differing in case, with their override",
                   {{"rIdCase", "image", "MEDIA/Case.PNG"}},
                   {{"word/media/case.png", "x"}},
                   {},
                   {},
                   {"word/media/case.png"}},
        graph_case{"part names differing in case, named",
                   {{"rIdCase", "image", "MEDIA/Case.PNG"}},
                   {{"word/media/case.png", "x"}},
                   {"rIdCase"},
                   {"word/media/case.png"},
                   {}},
        graph_case{"a percent-encoded target, named",
                   {{"rIdSp", "image", "media/my%20image.png"}, {"rIdX", "image", "media/x.png"}},
                   {{"word/media/my image.png", "x"}, {"word/media/x.png", "x"}},
                   {"rIdSp"},
                   {"word/media/my image.png"},
                   {"word/media/x.png"}},
        graph_case{"a percent-encoded target, unnamed",
                   {{"rIdSp", "image", "media/my%20image.png"}},
                   {{"word/media/my image.png", "x"}},
                   {},
                   {},
                   {"word/media/my image.png"}},
        graph_case{"an unknown relationship type stays",
                   {{"rIdNew", "http://example.com/relationships/future", "future.xml"}},
                   {{"word/future.xml", "<f/>"}},
                   {},
                   {"word/future.xml"},
                   {}},
        graph_case{"orphans of the source stay, with what they relate to",
                   {{"rIdImg", "image", "media/shared.png"}},
                   {{"word/media/shared.png", "x"},
                    {"word/orphan.xml", "<o/>"},
                    {"word/_rels/orphan.xml.rels", rels_xml({{"r1", "image", "media/shared.png"}})},
                    {"word/_rels/missing.xml.rels", "not even XML"},
                    {"word/", ""}},
                   {},
                   {"word/media/shared.png", "word/orphan.xml", "word/_rels/orphan.xml.rels",
                    "word/_rels/missing.xml.rels", "word/"},
                   {}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

// --- Damaged parts ---

struct damaged_case {
    const char* what;
    // The entry of the rich package to overwrite, by its exact name, and what to put there. With a
    // name that matches nothing the package would stay whole and the case would fail.
    std::string name, bytes;
};
void PrintTo(const damaged_case& c, std::ostream* out) { *out << c.what; }

class pruner_damaged_part : public ::testing::TestWithParam<damaged_case> {};

TEST_P(pruner_damaged_part, is_refused) {
    auto entries = rich_package();
    for (auto& [name, bytes] : entries) {
        if (name == GetParam().name) bytes = GetParam().bytes;
    }
    // The error is expected while the pruner is made, before any select. A damaged source is thus
    // refused once and not halfway through its parts.
    EXPECT_THROW(source_package src(entries), quirelane::error);
}

// Not every case is broken XML. "<Types/>" parses, but it is no relationships root, which the
// manifest merely flags and the pruner refuses. The comments part is refused for its DOCTYPE.
INSTANTIATE_TEST_SUITE_P(
    cases, pruner_damaged_part,
    ::testing::Values(
        damaged_case{"main relationships not well-formed", "word/_rels/document.xml.rels",
                     "<Relationships"},
        damaged_case{"main relationships of another kind", "word/_rels/document.xml.rels",
                     "<Types/>"},
        damaged_case{"a header's relationships not well-formed", "word/_rels/header1.xml.rels",
                     "<Relationships"},
        damaged_case{"footnotes not well-formed", "word/footnotes.xml", "<w:footnotes"},
        damaged_case{"content types not well-formed", "[Content_Types].xml", "<Types"},
        damaged_case{"a DOCTYPE in the comments", "word/comments.xml",
                     "<!DOCTYPE x [<!ENTITY e \"e\">]><x>&e;</x>"}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

// --- Real documents ---

fs::path corpus_folder() {
    // The folder counts as the corpus only if it has its manifest; otherwise the documents in the
    // test data are used.
    return fs::exists(test::corpus_dir / "MANIFEST.tsv") ? test::corpus_dir
                                                         : test::test_data_dir / "corpus";
}

std::vector<std::string> corpus_files() {
    std::vector<std::string> names;
    // Iterating over a missing folder would throw while the tests are being registered, before any
    // of them runs.
    if (!fs::exists(corpus_folder())) return names;
    for (const auto& e : fs::directory_iterator(corpus_folder())) {
        if (e.path().extension() == ".docx") names.push_back(e.path().filename().string());
    }
    // The order of a directory listing is unspecified. Sorting keeps the index in each test's name
    // the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

class pruner_corpus : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        const fs::path path = corpus_folder() / GetParam();
        try {
            // The result is not needed: a file the reader refuses is skipped here, before anything
            // is built from it. Errors of the pruner or the XML parser skip the test in the same
            // way, while exceptions of other types fail it.
            wordml_package::open(path);
            // The entries are empty because the path decides: the document is opened where it
            // lies.
            src = std::make_unique<source_package>(test::zip_entries{}, path);
            main = std::make_unique<parsed_main>(read_xml_part(src->package, *src->main));
        } catch (const quirelane::error& e) {
            GTEST_SKIP() << "not a usable document: " << e.what();
        }
    }

    // Every note and comment id of the source's notes and comments parts.
    void name_every_note(part_references& refs) const {
        for (const zip_entry& e : src->package.entries()) {
            // Relationships entries are passed over, as they mention "footnotes" and "comments" in
            // their types without holding any.
            if (!e.name.ends_with(".xml") || e.name.find("_rels/") != std::string::npos) continue;
            const std::string xml = read_xml_part(src->package, e);
            // A plain text search comes first, so that only parts that may hold notes or comments
            // are parsed. Going by content finds them under whatever name the document gave them.
            if (xml.find("footnotes") == std::string::npos &&
                xml.find("endnotes") == std::string::npos &&
                xml.find("comments") == std::string::npos) {
                continue;
            }
            for (const auto& id : values(xml, "footnote", "id")) refs.footnote_ids.insert(id);
            for (const auto& id : values(xml, "endnote", "id")) refs.endnote_ids.insert(id);
            for (const auto& id : values(xml, "comment", "id")) refs.comment_ids.insert(id);
        }
    }

    std::unique_ptr<source_package> src;
    std::unique_ptr<parsed_main> main;
};

TEST_P(pruner_corpus, keeps_everything_and_rewrites_nothing_when_everything_is_named) {
    part_references refs = main->refs(0, main->children.size());
    const auto& ids = src->pruner->main_relationship_ids();
    // The body alone may leave relationships unnamed, such as links it no longer uses, so all ids
    // of the source are added. Otherwise the main relationships would be rewritten.
    refs.relationship_ids.insert(ids.begin(), ids.end());
    name_every_note(refs);
    const package_selection s = src->pruner->select(refs, {});
    for (const zip_entry& e : src->package.entries()) {
        EXPECT_TRUE(s.keep[e.index]) << e.name;
    }
    for (const auto& [index, _] : s.replaced) {
        // Reported by name, since an index would say little about which part of a corpus file
        // changed.
        ADD_FAILURE() << src->package.entries()[index].name << " rewritten";
    }
}

TEST_P(pruner_corpus, each_third_keeps_what_it_names_and_nothing_unreached) {
    const std::size_t n = main->children.size();
    for (std::size_t third = 0; third < 3; ++third) {
        SCOPED_TRACE("third " + std::to_string(third));
        // Multiplying before dividing makes the ranges meet without gap or overlap: 10 elements
        // give 0 to 3, 3 to 6 and 6 to 10. With 2 the first range is empty, but refs still adds
        // the last element and what stands outside the body.
        const part_references refs = main->refs(n * third / 3, n * (third + 1) / 3);
        // select refuses an id that is taken, so this one must not occur in any corpus document.
        const package_selection s = src->pruner->select(
            refs, {{"rIdQuirelane1", office + "hyperlink", "next part.docx", true}});
        expect_consistent(*src, s);
        const auto files = src->copy(s);

        // The relationships the body names are all there.
        const std::string main_rels = relationships_part_of(src->main->name);
        // A main part without relationships has no source ids to compare, and its new entry is
        // among the added ones.
        if (const zip_entry* e = src->package.find(main_rels)) {
            const auto source_ids = values(read_xml_part(src->package, *e), "Relationship", "Id");
            const auto kept_ids = values(files.at(e->name), "Relationship", "Id");
            for (const auto& id : refs.relationship_ids) {
                // The document may itself refer to an id it does not define; that is not something
                // the pruner lost.
                if (std::find(source_ids.begin(), source_ids.end(), id) == source_ids.end()) {
                    continue;
                }
                EXPECT_NE(std::find(kept_ids.begin(), kept_ids.end(), id), kept_ids.end()) << id;
            }
            EXPECT_EQ(kept_ids.back(), "rIdQuirelane1");
        }
        // So are the notes and comments it names.
        for (const auto& [name, xml] : files) {
            const auto check = [&](const char* element, const std::set<std::string>& named) {
                const zip_entry* e = src->package.find(name);
                // Entries that were added have no counterpart in the source, so there is nothing
                // to compare them with.
                if (!e || !name.ends_with(".xml")) return;
                const auto source_notes = values(read_xml_part(src->package, *e), element, "id");
                const auto kept = values(xml, element, "id");
                for (const auto& id : named) {
                    // As with the relationships, only ids the source part really holds can be
                    // expected in the copy.
                    if (std::find(source_notes.begin(), source_notes.end(), id) ==
                        source_notes.end()) {
                        continue;
                    }
                    EXPECT_NE(std::find(kept.begin(), kept.end(), id), kept.end())
                        << element << " " << id << " of " << name;
                }
            };
            if (name.find("footnotes") != std::string::npos) check("footnote", refs.footnote_ids);
            if (name.find("endnotes") != std::string::npos) check("endnote", refs.endnote_ids);
            // The ending leaves out the companions such as commentsExtended.xml, which hold no
            // comment elements with ids.
            if (name.ends_with("comments.xml")) check("comment", refs.comment_ids);
        }
        // And the copy opens as a document.
        test::temp_dir dir;
        test::zip_entries copy;
        for (const auto& [name, bytes] : files) {
            // Names that end in a slash are folders and carry no content, so they are not written.
            if (!name.ends_with('/')) copy.emplace_back(name, bytes);
        }
        test::write_zip(dir / "part.docx", copy);
        // Only that the reader accepts the copy is checked; what it reads is not looked at.
        EXPECT_NO_THROW(wordml_package::open(dir / "part.docx"));
    }
}

// The file names are collected when the tests are registered, so a document added later is seen at
// the next start.
INSTANTIATE_TEST_SUITE_P(corpus, pruner_corpus, ::testing::ValuesIn(corpus_files()),
                         [](const auto& info) { return test::case_name(info.index, info.param); });
// Without a corpus the list is empty and no test is made. GoogleTest reports a parameterised suite
// without instances as a failure unless this allows it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(pruner_corpus);

}  // namespace
}  // namespace quirelane::document
