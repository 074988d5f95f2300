// Parts that stand alone: list numbers, note numbers and caption numbers go on from where they
// stood in the source, each part ends with its own section's properties, and markers whose
// other end went to another part are left out.

#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/tree.h>

#include <map>
#include <set>

#include "document/xml/xml_parser.h"
#include "engine/run_survey.h"
#include "engine/split_run.h"
#include "engine/standalone/census.h"
#include "standalone_fixture.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

using test::body_inner_xml;
using test::file_names;
using test::read_entry;
using test::temp_dir;

using test::standalone::item;
using test::standalone::plain;
using test::standalone::settings_part;
using test::standalone::split;
using test::standalone::split_standing_alone;
using test::standalone::w;
using test::standalone::write_document;
using test::standalone::write_document_with_headers;

// Splits small documents and checks the written parts as a reader would meet them. For lists,
// shown_numbers recomputes the visible numbers from a part's own numbering and body, so those
// tests do not depend on which instances or overrides the split chose to write. The other tests
// look for exact pieces of XML in the body, settings or relationships of each part. Several split
// the same source again without the option, to show that the behavior comes from it. The last test
// covers runs that fail or are stopped before any part is written.
const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// What a reader of one part alone shows before each numbered paragraph ("2.", "2.1", "ii)"),
// counted the way word processors count: instances without start overrides share their
// abstract list; an instance with overrides counts on its own from them.
std::vector<std::string> shown_numbers(const std::string& part) {
    // Works in two stages: it first collects the definitions from numbering.xml, then walks the
    // paragraphs and keeps counters as it goes. Everything it knows comes from this one part, so a
    // number can only go on from an earlier part if the split wrote the right start into it.
    const auto numbering = document::parse_xml(read_entry(part, "word/numbering.xml"), "n");
    const auto main = document::parse_xml(read_entry(part, "word/document.xml"), "d");
    const auto attr = [](xmlNode* n, const char* name) {
        // xmlGetNsProp returns a copy that the caller has to free, so the value is moved into a
        // std::string first. A missing attribute becomes an empty string.
        xmlChar* v = xmlGetNsProp(n, reinterpret_cast<const xmlChar*>(name),
                                  reinterpret_cast<const xmlChar*>(w.c_str()));
        std::string s = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
        return s;
    };
    // Compares the local name only and ignores the namespace, which is enough for the small
    // documents written here.
    const auto named = [](xmlNode* n, const char* name) {
        return n->type == XML_ELEMENT_NODE &&
               std::string(reinterpret_cast<const char*>(n->name)) == name;
    };
    struct level_look {
        int start = 1;
        std::string format, text;
    };
    // A number is looked up through two steps: from the instance id to its abstract list, then
    // from there to the look of a level. Overrides are kept by instance, since two instances of
    // one abstract list may start differently.
    std::map<std::string, std::string> abstract_of;
    std::map<std::string, std::map<int, int>> overrides;
    std::map<std::string, std::map<int, level_look>> levels;  // by abstract id
    for (xmlNode* n = xmlDocGetRootElement(numbering.get())->children; n; n = n->next) {
        if (named(n, "abstractNum")) {
            for (xmlNode* l = n->children; l; l = l->next) {
                if (!named(l, "lvl")) continue;
                auto& look = levels[attr(n, "abstractNumId")][std::stoi(attr(l, "ilvl"))];
                for (xmlNode* c = l->children; c; c = c->next) {
                    if (named(c, "start")) look.start = std::stoi(attr(c, "val"));
                    if (named(c, "numFmt")) look.format = attr(c, "val");
                    if (named(c, "lvlText")) look.text = attr(c, "val");
                }
            }
        } else if (named(n, "num")) {
            const std::string id = attr(n, "numId");
            for (xmlNode* c = n->children; c; c = c->next) {
                if (named(c, "abstractNumId")) abstract_of[id] = attr(c, "val");
                if (!named(c, "lvlOverride")) continue;
                for (xmlNode* o = c->children; o; o = o->next) {
                    if (named(o, "startOverride")) {
                        // The level is an attribute of the lvlOverride, while the start value is
                        // on the startOverride inside it.
                        overrides[id][std::stoi(attr(c, "ilvl"))] = std::stoi(attr(o, "val"));
                    }
                }
            }
        }
    }
    // The styles part is not read; this table repeats by hand what the fixture's heading styles
    // say. If their list or level changes there, it has to change here too.
    const std::map<std::string, std::pair<std::string, int>> style_lists = {{"Heading1", {"1", 0}},
                                                                            {"Heading2", {"1", 1}}};
    std::map<std::string, std::array<int, 9>> values;
    std::map<std::string, std::array<bool, 9>> used;
    std::vector<std::string> shown;
    // Takes the first child of the root to be the body, and below looks only at the paragraphs
    // directly in it. Paragraphs in tables or text boxes are not counted.
    xmlNode* body = xmlDocGetRootElement(main.get())->children;
    for (xmlNode* p = body->children; p; p = p->next) {
        if (!named(p, "p")) continue;
        std::string num_id, style;
        // Minus one stands for a level that is not given, so that an explicit level 0 is not
        // replaced by the level of the style.
        int level = -1;
        for (xmlNode* pr = p->children; pr; pr = pr->next) {
            if (!named(pr, "pPr")) continue;
            for (xmlNode* c = pr->children; c; c = c->next) {
                if (named(c, "pStyle")) style = attr(c, "val");
                if (!named(c, "numPr")) continue;
                for (xmlNode* x = c->children; x; x = x->next) {
                    // A later w:numId overwrites an earlier one, which gives the rule that the
                    // last reference counts.
                    if (named(x, "numId")) num_id = attr(x, "val");
                    if (named(x, "ilvl")) level = std::stoi(attr(x, "val"));
                }
            }
        }
        // A list named in the paragraph itself wins over the one from its style; the style fills
        // in only what is missing.
        if (num_id.empty() && style_lists.contains(style)) {
            num_id = style_lists.at(style).first;
            if (level < 0) level = style_lists.at(style).second;
        }
        // A paragraph without a list adds no entry, so the result holds the numbered paragraphs
        // only.
        if (num_id.empty()) continue;
        if (level < 0) level = 0;
        // The prefixes keep the two sorts of key apart. Lists 2 and 3 of the fixture have the same
        // definition, but list 3 is restarted, so it counts under "num 3" and leaves the counter
        // of list 2 alone.
        const std::string counter =
            overrides.contains(num_id) ? "num " + num_id : "abstract " + abstract_of[num_id];
        auto& v = values[counter];
        auto& u = used[counter];
        const auto& look = levels[abstract_of[num_id]];
        // The override comes first, then the start in the abstract level, then 1 when neither is
        // given.
        const auto start = [&](int l) {
            const auto it = overrides.find(num_id);
            if (it != overrides.end() && it->second.contains(l)) return it->second.at(l);
            return look.contains(l) ? look.at(l).start : 1;
        };
        // The first paragraph at a level shows the start value itself, and later ones add 1. With
        // a start of 2 at level 0, the heading shows "2." and the next one at that level "3.".
        v[level] = u[level] ? v[level] + 1 : start(level);
        u[level] = true;
        // Deeper levels begin again after a shallower paragraph: after "1.2" and "2.", the next
        // Heading2 shows "2.1".
        for (int l = level + 1; l < 9; ++l) u[l] = false;
        std::string text = look.contains(level) ? look.at(level).text : "";
        // Fills in %1, %2 and so on up to the paragraph's own level. A shallower level that has
        // had no paragraph yet shows its start value, which is how a part beginning with a
        // Heading2 can still show "2.1".
        for (int l = 0; l <= level; ++l) {
            const std::string mark = "%" + std::to_string(l + 1);
            const int value = u[l] ? v[l] : start(l);
            if (const auto at = text.find(mark); at != std::string::npos) {
                std::string number = std::to_string(value);
                if (look.contains(l) && look.at(l).format == "lowerRoman") {
                    // Covers one to six, as many as these short lists need; larger values stay
                    // decimal, as do the formats other than lowerRoman.
                    static const char* roman[] = {"", "i", "ii", "iii", "iv", "v", "vi"};
                    number = value < 7 ? roman[value] : number;
                }
                text.replace(at, mark.size(), number);
            }
        }
        shown.push_back(text);
    }
    return shown;
}

// The counters live inside shown_numbers, so each part is counted from nothing, as if it were
// opened alone.
std::vector<std::vector<std::string>> numbers_of(const std::vector<std::string>& parts) {
    std::vector<std::vector<std::string>> numbers;
    for (const auto& part : parts) numbers.push_back(shown_numbers(part));
    return numbers;
}

// In the source these show 1., 1.1, 1.2, 2., 2.1, 2.2 and 3. The split parts, read one after the
// other, have to show the same row.
const std::string headings = item("A", "Heading1") + item("A one", "Heading2") +
                             item("A two", "Heading2") + item("B", "Heading1") +
                             item("B one", "Heading2") + item("B two", "Heading2") +
                             item("C", "Heading1");

TEST(standalone, numbered_headings_go_on_from_where_they_stood_at_either_level) {
    temp_dir dir;
    write_document(dir / "in.docx", headings);
    EXPECT_EQ(numbers_of(split(dir, "Heading 1", true)),
              (std::vector<std::vector<std::string>>{
                  {"1.", "1.1", "1.2"}, {"2.", "2.1", "2.2"}, {"3."}}));
    // The cut is at Heading2 only, so "B" stays at the end of the part that "A two" began, giving
    // 1.2 and 2. together. The part after it holds nothing but "B one" and still has to show 2.1,
    // so its start for the upper level has to be right even though no paragraph of that level is
    // in it.
    EXPECT_EQ(numbers_of(split(dir, "Heading 2", true)),
              (std::vector<std::vector<std::string>>{
                  {"1."}, {"1.1"}, {"1.2", "2."}, {"2.1"}, {"2.2", "3."}}));
    // Without the option, every part counts from the start.
    EXPECT_EQ(numbers_of(split(dir, "Heading 1", false)),
              (std::vector<std::vector<std::string>>{
                  {"1.", "1.1", "1.2"}, {"1.", "1.1", "1.2"}, {"1."}}));
}

TEST(standalone, a_list_across_a_cut_goes_on_and_a_restart_override_is_kept) {
    temp_dir dir;
    // List 2 reaches "two" before the cut, so "three" shows iii) in the second part. List 3 is a
    // restart of the same list and has to show i) and ii) there, not iv) and v).
    write_document(dir / "in.docx", item("Part one", "Heading1") + item("one", "List", "2") +
                                        item("two", "List", "2") + item("Part two", "Heading1") +
                                        item("three", "List", "2") +
                                        item("again one", "List", "3") +
                                        item("again two", "List", "3"));
    EXPECT_EQ(
        numbers_of(split(dir, "Heading 1", true)),
        (std::vector<std::vector<std::string>>{{"1.", "i)", "ii)"}, {"2.", "iii)", "i)", "ii)"}}));
}

// A paragraph that holds w:numId twice is numbered by the last, as readers number it: the part
// numbers it where the source did, through that same element.
TEST(standalone, a_paragraph_numbered_twice_goes_on_by_its_last_list_reference) {
    temp_dir dir;
    // Written by hand because item makes only one list reference. If the first reference, list 3,
    // were followed, the paragraph would show i) and not iii).
    const std::string twice =
        "<w:p><w:pPr><w:pStyle w:val=\"List\"/><w:numPr><w:ilvl w:val=\"0\"/>"
        "<w:numId w:val=\"3\"/><w:numId w:val=\"2\"/></w:numPr></w:pPr>"
        "<w:r><w:t>three</w:t></w:r></w:p>";
    write_document(dir / "in.docx", item("Part one", "Heading1") + item("one", "List", "2") +
                                        item("two", "List", "2") + item("Part two", "Heading1") +
                                        twice);
    EXPECT_EQ(numbers_of(split(dir, "Heading 1", true)),
              (std::vector<std::vector<std::string>>{{"1.", "i)", "ii)"}, {"2.", "iii)"}}));
}

// A part's first section starts its notes where they stood in the source: its last section
// when it has one section, else its first section break.
TEST(standalone, note_numbers_go_on_from_where_they_stood) {
    temp_dir dir;
    const auto note = [](int id) {
        return "<w:p><w:r><w:t>x</w:t></w:r><w:r><w:footnoteReference w:id=\"" +
               std::to_string(id) + "\"/></w:r></w:p>";
    };
    const std::string page = "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>";
    // A paragraph that carries section properties ends its section, so part C holds the end of one
    // section and the whole of the next.
    const std::string ending = "<w:p><w:pPr><w:sectPr>" + page + "</w:sectPr></w:pPr></w:p>";
    write_document(dir / "in.docx",
                   item("A", "Heading1") + note(1) + note(2) + item("B", "Heading1") + note(3) +
                       item("C", "Heading1") + ending + note(4) + "<w:sectPr>" + page +
                       "</w:sectPr>",
                   4);
    const auto parts = split(dir, "Heading 1", true);
    ASSERT_EQ(parts.size(), 3u);
    const auto body = [&](std::size_t k) {
        return body_inner_xml(read_entry(parts[k], "word/document.xml"));
    };
    // The expected beginning of a section: the note start comes first, then the type, as the
    // schema orders the children of w:sectPr.
    const auto starts = [](int n) {
        return "<w:footnotePr><w:numStart w:val=\"" + std::to_string(n) +
               "\"/></w:footnotePr><w:type w:val=\"continuous\"/>";
    };
    // The first part starts at 1 anyway, so no start is written for it.
    EXPECT_EQ(body(0).find("numStart"), std::string::npos) << body(0);
    // Notes 1 and 2 come before this part, so it starts at 3. Its body has no section properties
    // in the source; the ones it ends with come from the section it lies in.
    EXPECT_TRUE(body(1).ends_with("<w:sectPr>" + starts(3) + page + "</w:sectPr>")) << body(1);
    // Two sections: the first one's break carries the start, the last one does not.
    EXPECT_NE(body(2).find("<w:pPr><w:sectPr>" + starts(4) + page + "</w:sectPr></w:pPr>"),
              std::string::npos)
        << body(2);
    EXPECT_TRUE(
        body(2).ends_with("<w:sectPr><w:type w:val=\"continuous\"/>" + page + "</w:sectPr>"))
        << body(2);
    // The start is written into the sections alone; the settings part has to come through byte for
    // byte.
    EXPECT_EQ(read_entry(parts[2], "word/settings.xml"), settings_part);
}

// Notes numbered again in each section: a part that begins inside a section goes on from where
// its section's notes stood; one that begins a section starts again as the source does, and
// notes numbered again on each page are left to the reader.
TEST(standalone, note_numbers_numbered_again_in_each_section_go_on_within_the_section) {
    temp_dir dir;
    // Notes 1 and 2 lie in the first section, with the cut at B between them; the section ends
    // inside part B. Note 3 is the first of the second section, which begins together with part C.
    const auto note = [](int id) {
        return "<w:p><w:r><w:t>x</w:t></w:r><w:r><w:footnoteReference w:id=\"" +
               std::to_string(id) + "\"/></w:r></w:p>";
    };
    const auto section = [](const std::string& restart) {
        return "<w:sectPr><w:footnotePr><w:numRestart w:val=\"" + restart +
               "\"/></w:footnotePr></w:sectPr>";
    };
    for (const std::string restart : {"eachSect", "eachPage"}) {
        SCOPED_TRACE(restart);
        write_document(dir / "in.docx",
                       item("A", "Heading1") + note(1) + item("B", "Heading1") + note(2) +
                           "<w:p><w:pPr>" + section(restart) + "</w:pPr></w:p>" +
                           item("C", "Heading1") + note(3) + section(restart),
                       3);
        const auto parts = split(dir, "Heading 1", true);
        ASSERT_EQ(parts.size(), 3u);
        const std::string second = body_inner_xml(read_entry(parts[1], "word/document.xml"));
        const std::string third = body_inner_xml(read_entry(parts[2], "word/document.xml"));
        if (restart == "eachSect") {
            // One note of the section comes before the cut, hence 2. The restart rule stays beside
            // the start, so that later sections of the part still begin again.
            EXPECT_NE(second.find("<w:footnotePr><w:numStart w:val=\"2\"/>"
                                  "<w:numRestart w:val=\"eachSect\"/></w:footnotePr>"),
                      std::string::npos)
                << second;
        } else {
            EXPECT_EQ(second.find("numStart"), std::string::npos) << second;
        }
        // Holds for both kinds of restart. With eachSect, part C begins a section and so starts at
        // 1 by itself.
        EXPECT_EQ(third.find("numStart"), std::string::npos) << third;
        // Both rounds split in the same temp_dir, so the folder split made has to go before the
        // next one. The name has to match the one split gives its folder.
        std::filesystem::remove_all(dir / "standalone Heading 1");
    }
}

// Footnotes and endnotes are numbered again, or not, each as their own properties say: one
// kind numbered again in each section leaves the other going on across the parts.
struct note_restart_case {
    const char* what;
    bool footnotes_restart, endnotes_restart;
};

void PrintTo(const note_restart_case& c, std::ostream* out) { *out << c.what; }

class note_restarts : public testing::TestWithParam<note_restart_case> {};

TEST_P(note_restarts, each_kind_goes_on_unless_its_own_properties_number_it_again) {
    const note_restart_case& c = GetParam();
    temp_dir dir;
    const auto notes = [](int id) {
        return "<w:p><w:r><w:footnoteReference w:id=\"" + std::to_string(id) +
               "\"/></w:r><w:r><w:endnoteReference w:id=\"" + std::to_string(id) +
               "\"/></w:r></w:p>";
    };
    const std::string restart = "<w:numRestart w:val=\"eachSect\"/>";
    const std::string section =
        "<w:sectPr>" +
        (c.footnotes_restart ? "<w:footnotePr>" + restart + "</w:footnotePr>" : std::string()) +
        (c.endnotes_restart ? "<w:endnotePr>" + restart + "</w:endnotePr>" : std::string()) +
        "</w:sectPr>";
    write_document(dir / "in.docx",
                   item("A", "Heading1") + notes(1) + "<w:p><w:pPr>" + section + "</w:pPr></w:p>" +
                       item("B", "Heading1") + notes(2) + section,
                   2);
    const auto parts = split(dir, "Heading 1", true);
    ASSERT_EQ(parts.size(), 2u);
    // The second part begins a section: notes numbered again in each section start there anew.
    const std::string second = body_inner_xml(read_entry(parts[1], "word/document.xml"));
    EXPECT_EQ(second.find("<w:footnotePr><w:numStart w:val=\"2\"/>") != std::string::npos,
              !c.footnotes_restart)
        << second;
    EXPECT_EQ(second.find("<w:endnotePr><w:numStart w:val=\"2\"/>") != std::string::npos,
              !c.endnotes_restart)
        << second;
}

INSTANTIATE_TEST_SUITE_P(standalone, note_restarts,
                         testing::Values(note_restart_case{"neither_numbered_again", false, false},
                                         note_restart_case{"endnotes_numbered_again", false, true},
                                         note_restart_case{"footnotes_numbered_again", true, false},
                                         note_restart_case{"both_numbered_again", true, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(standalone, the_first_caption_of_a_sequence_in_a_part_starts_at_its_number) {
    temp_dir dir;
    // A complex field keeps its code in a run between the begin and separate marks, so a reset can
    // go in as a further run there.
    const auto caption = [](const std::string& text) {
        return "<w:p><w:r><w:t>Figure </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/>"
               "</w:r><w:r><w:instrText xml:space=\"preserve\"> SEQ Figure \\* ARABIC "
               "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" +
               text + "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    };
    // Used in both parts with the same stored result, 1. The second one is still expected to be
    // reset to 2, so the number has to come from counting the fields and not from the text they
    // show.
    const std::string simple =
        "<w:p><w:fldSimple w:instr=\" SEQ Table \"><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p>";
    write_document(dir / "in.docx", item("A", "Heading1") + caption("1") + caption("2") + simple +
                                        item("B", "Heading1") + caption("3") + caption("4") +
                                        simple);
    const auto parts = split(dir, "Heading 1", true);
    ASSERT_EQ(parts.size(), 2u);
    const std::string first = body_inner_xml(read_entry(parts[0], "word/document.xml"));
    EXPECT_EQ(first.find("\\r"), std::string::npos) << first;
    const std::string second = body_inner_xml(read_entry(parts[1], "word/document.xml"));
    // The complex field gets its reset in a run of its own before the field's result.
    EXPECT_NE(second.find("<w:r><w:instrText xml:space=\"preserve\"> \\r 3 </w:instrText></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"separate\"/>"),
              std::string::npos)
        << second;
    // Only the first caption of a sequence needs the reset; the next one counts on from it by
    // itself.
    EXPECT_EQ(second.find("\\r 4"), std::string::npos) << second;
    // Table is counted apart from Figure: one caption before the cut gives 2, whatever the number
    // of figures. The simple field takes the reset inside its attribute.
    EXPECT_NE(second.find("w:instr=\" SEQ Table  \\r 2 \""), std::string::npos) << second;
}

// A sequence numbered again after each heading of a level (\s) needs no reset in a part that
// begins with such a heading, and gets its number within the chapter in one that does not.
TEST(standalone, a_caption_numbered_within_its_chapter_starts_where_the_chapter_stood) {
    temp_dir dir;
    // \s 1 makes the sequence begin again after each heading of level 1, so the captions run 1, 2
    // under A and 1, 2, 3 under B.
    const auto caption = [](const std::string& text) {
        return "<w:p><w:fldSimple w:instr=\" SEQ Figure \\s 1 \\* ARABIC \"><w:r><w:t>" + text +
               "</w:t></w:r></w:fldSimple></w:p>";
    };
    write_document(dir / "in.docx", item("A", "Heading1") + caption("1") + caption("2") +
                                        item("B", "Heading1") + caption("1") +
                                        item("list", "List") + caption("2") + caption("3"));
    const auto at_headings = split(dir, "Heading 1", true);
    ASSERT_EQ(at_headings.size(), 2u);
    const std::string second = body_inner_xml(read_entry(at_headings[1], "word/document.xml"));
    EXPECT_EQ(second.find("\\r"), std::string::npos) << second;
    // The only List paragraph lies within chapter B, after its first caption. The part it begins
    // has no heading to restart the sequence and needs a start of 2; counting through the whole
    // document would give 4.
    const auto at_list = split(dir, "List", true);
    ASSERT_EQ(at_list.size(), 2u);
    const std::string within = body_inner_xml(read_entry(at_list[1], "word/document.xml"));
    EXPECT_NE(within.find("w:instr=\" SEQ Figure \\s 1 \\* ARABIC  \\r 2 \""), std::string::npos)
        << within;
    EXPECT_EQ(within.find("\\r 3"), std::string::npos) << within;
}

TEST(standalone, each_part_ends_with_the_section_properties_of_its_own_last_section) {
    temp_dir dir;
    // The two sections differ in page size and orientation, so the test can tell whose properties
    // a part ends with.
    const std::string landscape =
        "<w:sectPr><w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/></w:sectPr>";
    const std::string portrait = "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
    const std::string continuous = "<w:type w:val=\"continuous\"/>";
    write_document(dir / "in.docx", item("A", "Heading1") + "<w:p><w:pPr>" + landscape +
                                        "</w:pPr></w:p>" + item("B", "Heading1") + plain("b") +
                                        portrait);
    // Puts the continuous type in as the first child, where the split is expected to write it. It
    // works only for a section that begins with a plain <w:sectPr> and has no type or note
    // settings of its own.
    const auto made_continuous = [&](std::string section) {
        return section.insert(std::string("<w:sectPr>").size(), continuous);
    };
    const auto standalone = split(dir, "Heading 1", true);
    ASSERT_EQ(standalone.size(), 2u);
    const std::string first = body_inner_xml(read_entry(standalone[0], "word/document.xml"));
    // The landscape properties stood in a paragraph in the source; in the part they are expected
    // as the last element of the body.
    EXPECT_TRUE(first.ends_with("</w:p>" + made_continuous(landscape))) << first;
    const std::string second = body_inner_xml(read_entry(standalone[1], "word/document.xml"));
    EXPECT_TRUE(second.ends_with(plain("b") + made_continuous(portrait))) << second;
    // Without the option every part takes the source's final section properties.
    const auto defaults = split(dir, "Heading 1", false);
    EXPECT_TRUE(body_inner_xml(read_entry(defaults[0], "word/document.xml"))
                    .ends_with("</w:p>" + made_continuous(portrait)));
}

TEST(standalone, each_merged_letter_split_at_its_section_break_has_its_own_section) {
    temp_dir dir;
    const auto size = [](int width) {
        return "<w:pgSz w:w=\"" + std::to_string(width) + "\" w:h=\"15840\"/>";
    };
    const auto letter = [&](const std::string& name, int note_id, int width) {
        return plain("Dear " + name) +
               "<w:p><w:r><w:t>x</w:t></w:r><w:r><w:footnoteReference w:id=\"" +
               std::to_string(note_id) + "\"/></w:r></w:p>" +
               "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/>" + size(width) +
               "</w:sectPr></w:pPr><w:r><w:t>Yours</w:t></w:r></w:p>";
    };
    write_document(dir / "in.docx",
                   letter("Ann", 1, 11000) + letter("Bob", 2, 12000) + plain("Dear Cy") +
                       "<w:sectPr>" + size(13000) + "</w:sectPr>",
                   2);
    const auto out = dir / "out";
    const auto failure =
        split_standing_alone(dir / "in.docx", out, "", document::break_kind::section);
    ASSERT_FALSE(failure) << *failure;
    ASSERT_EQ(file_names(out), (std::vector<std::string>{"01_Dear_Ann.docx", "02_Dear_Bob.docx",
                                                         "03_Dear_Cy.docx"}));
    const auto body = [&](const std::string& name) {
        return body_inner_xml(read_entry(out / name, "word/document.xml"));
    };
    const std::string continuous = "<w:type w:val=\"continuous\"/>";
    EXPECT_TRUE(body("01_Dear_Ann.docx")
                    .ends_with("</w:p><w:sectPr>" + continuous + size(11000) + "</w:sectPr>"))
        << body("01_Dear_Ann.docx");
    // Each letter's notes go on where they stood: the second's at 2, the third's at 3.
    EXPECT_TRUE(body("02_Dear_Bob.docx")
                    .ends_with("</w:p><w:sectPr><w:footnotePr><w:numStart w:val=\"2\"/>"
                               "</w:footnotePr>" +
                               continuous + size(12000) + "</w:sectPr>"))
        << body("02_Dear_Bob.docx");
    EXPECT_TRUE(body("03_Dear_Cy.docx")
                    .ends_with(plain("Dear Cy") +
                               "<w:sectPr><w:footnotePr><w:numStart w:val=\"3\"/></w:footnotePr>" +
                               continuous + size(13000) + "</w:sectPr>"))
        << body("03_Dear_Cy.docx");
}

// A section that names no header or footer of a kind shows the one the section before it shows,
// back to the first: a part shows the same, its last section's properties (and its first
// section break, when it has several sections) naming what they inherit, and keeps those
// headers and footers. Whether the first page's header shows stays the section's own setting.
struct inherited_case {
    const char* what;
    std::string body;
    bool at_section_breaks;  // else at Heading 1
    std::size_t part;
    std::vector<std::string> in_last_section, in_first_break;
    std::vector<std::string> kept, left_out;
};

void PrintTo(const inherited_case& c, std::ostream* out) { *out << c.what; }

const std::string header_one = "<w:headerReference w:type=\"default\" r:id=\"rIdH1\"/>";
const std::string header_two = "<w:headerReference w:type=\"default\" r:id=\"rIdH2\"/>";
const std::string first_page_header = "<w:headerReference w:type=\"first\" r:id=\"rIdH3\"/>";
const std::string footer_one = "<w:footerReference w:type=\"default\" r:id=\"rIdF1\"/>";
const std::string even_page_footer = "<w:footerReference w:type=\"even\" r:id=\"rIdF2\"/>";

std::string section_break(const std::string& properties, const std::string& text = "Yours") {
    return "<w:p><w:pPr><w:sectPr>" + properties + "</w:sectPr></w:pPr><w:r><w:t>" + text +
           "</w:t></w:r></w:p>";
}

class inherited_headers : public testing::TestWithParam<inherited_case> {};

TEST_P(inherited_headers, a_part_names_and_keeps_the_headers_and_footers_its_sections_show) {
    const inherited_case& c = GetParam();
    temp_dir dir;
    test::standalone::write_document_with_headers(dir / "in.docx", c.body);
    const auto out = dir / "out";
    const auto failure = split_standing_alone(
        dir / "in.docx", out, "Heading 1",
        c.at_section_breaks ? std::optional(document::break_kind::section) : std::nullopt);
    ASSERT_FALSE(failure) << *failure;
    const auto names = file_names(out);
    ASSERT_LT(c.part, names.size());
    const auto part = out / names[c.part];
    const std::string body = body_inner_xml(read_entry(part, "word/document.xml"));
    const std::string last = body.substr(body.rfind("<w:sectPr>"));
    for (const auto& reference : c.in_last_section) {
        EXPECT_NE(last.find(reference), std::string::npos) << reference << " in " << last;
    }
    EXPECT_EQ(last.find("titlePg"), std::string::npos) << last;
    if (!c.in_first_break.empty()) {
        const auto at = body.find("<w:pPr><w:sectPr>");
        ASSERT_NE(at, std::string::npos) << body;
        const std::string first = body.substr(at, body.find("</w:sectPr>", at) - at);
        for (const auto& reference : c.in_first_break) {
            EXPECT_NE(first.find(reference), std::string::npos) << reference << " in " << first;
        }
    }
    std::set<std::string> entries;
    for (const auto& [name, bytes] : test::read_zip(part)) entries.insert(name);
    for (const auto& name : c.kept) EXPECT_TRUE(entries.contains("word/" + name)) << name;
    for (const auto& name : c.left_out) EXPECT_FALSE(entries.contains("word/" + name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    standalone, inherited_headers,
    testing::Values(
        inherited_case{"a_letter_shows_the_first_letters_header_and_footer",
                       section_break(header_one + footer_one) + section_break("") +
                           plain("Dear Cy") + "<w:sectPr/>",
                       true,
                       2,
                       {header_one, footer_one},
                       {},
                       {"header1.xml", "footer1.xml"},
                       {"header2.xml", "header3.xml", "footer2.xml"}},
        inherited_case{"a_letter_ending_with_its_break_names_them_in_that_break_too",
                       section_break(header_one + footer_one) + section_break("") +
                           plain("Dear Cy") + "<w:sectPr/>",
                       true,
                       1,
                       {header_one, footer_one},
                       {header_one, footer_one},
                       {"header1.xml", "footer1.xml"},
                       {"header2.xml", "header3.xml", "footer2.xml"}},
        inherited_case{"each_kind_from_the_last_section_that_names_it",
                       section_break(header_one + first_page_header + footer_one + "<w:titlePg/>") +
                           section_break(header_two) + plain("Dear Cy") + "<w:sectPr/>",
                       true,
                       2,
                       {header_two, first_page_header, footer_one},
                       {},
                       {"header2.xml", "header3.xml", "footer1.xml"},
                       {"header1.xml", "footer2.xml"}},
        inherited_case{"a_letter_naming_one_kind_inherits_the_others",
                       section_break(header_one + first_page_header + footer_one) +
                           section_break(header_two) + plain("Dear Cy") + "<w:sectPr/>",
                       true,
                       1,
                       {header_two, first_page_header, footer_one},
                       {header_two, first_page_header, footer_one},
                       {"header2.xml", "header3.xml", "footer1.xml"},
                       {"header1.xml", "footer2.xml"}},
        inherited_case{"a_part_of_several_sections_gives_its_first_break_what_it_inherits",
                       item("A", "Heading1") + section_break(header_one + even_page_footer) +
                           item("B", "Heading1") + section_break("", "b") + plain("c") +
                           "<w:sectPr>" + header_two + "</w:sectPr>",
                       false,
                       1,
                       {header_two, even_page_footer},
                       {header_one, even_page_footer},
                       {"header1.xml", "header2.xml", "footer2.xml"},
                       {"header3.xml", "footer1.xml"}}),
    [](const auto& info) { return std::string(info.param.what); });

// A mail merge of thousands of letters: the section properties are kept as text, past the
// store's memory bound in its temporary file, and each letter still ends with its own section,
// naming the header the first letter named, and keeps that header.
TEST(standalone, thousands_of_letters_each_end_with_their_own_section) {
    temp_dir dir;
    constexpr int letters = 5000;
    const auto page = [](int letter) {
        return "<w:type w:val=\"nextPage\"/><w:pgSz w:w=\"" + std::to_string(10000 + letter) +
               "\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
               "w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"
               "<w:cols w:space=\"720\"/><w:docGrid w:linePitch=\"360\"/>";
    };
    std::string body;
    for (int letter = 0; letter < letters; ++letter) {
        body += plain("Dear " + std::to_string(letter)) +
                section_break((letter == 0 ? header_one : "") + page(letter));
    }
    test::standalone::write_document_with_headers(dir / "in.docx", body + "<w:sectPr/>");
    const auto out = dir / "out";
    const auto failure =
        split_standing_alone(dir / "in.docx", out, "", document::break_kind::section);
    ASSERT_FALSE(failure) << *failure;
    // The parts by their number, which the names begin with.
    std::map<int, std::string> names;
    for (const auto& name : file_names(out)) names[std::stoi(name)] = name;
    ASSERT_EQ(names.size(), static_cast<std::size_t>(letters));
    for (int letter = 0; letter < letters; ++letter) {
        const auto part = out / names[letter + 1];
        const std::string xml = body_inner_xml(read_entry(part, "word/document.xml"));
        std::string section = page(letter);
        section.replace(section.find("nextPage"), 8, "continuous");
        // The last letter's section goes on to the body's own section properties.
        const std::string expected =
            "<w:sectPr>" + header_one +
            (letter + 1 < letters ? section : "<w:type w:val=\"continuous\"/>") + "</w:sectPr>";
        ASSERT_TRUE(xml.ends_with("</w:p>" + expected)) << letter << ": " << xml;
        ASSERT_NE(xml.find("<w:pPr><w:sectPr>" + header_one + section + "</w:sectPr>"),
                  std::string::npos)
            << letter << ": " << xml;
        ASSERT_FALSE(read_entry(part, "word/header1.xml").empty()) << letter;
    }
}

TEST(standalone, a_marker_whose_other_end_went_to_another_part_is_left_out) {
    temp_dir dir;
    // Bookmark 1 opens after heading A and closes after heading B, so the cut runs through it;
    // bookmark 2 opens and closes in one paragraph and has to survive. The start of bookmark 1 is
    // followed by a paragraph of part A, so it does not count as standing just before the cut.
    write_document(dir / "in.docx",
                   item("A", "Heading1") + "<w:bookmarkStart w:id=\"1\" w:name=\"across\"/>" +
                       "<w:p><w:bookmarkStart w:id=\"2\" w:name=\"within\"/><w:r><w:t>a</w:t>"
                       "</w:r><w:bookmarkEnd w:id=\"2\"/></w:p>" +
                       item("B", "Heading1") + "<w:bookmarkEnd w:id=\"1\"/>" + plain("b"));
    const auto parts = split(dir, "Heading 1", true);
    ASSERT_EQ(parts.size(), 2u);
    const std::string first = body_inner_xml(read_entry(parts[0], "word/document.xml"));
    EXPECT_EQ(first.find("w:name=\"across\""), std::string::npos) << first;
    EXPECT_NE(first.find("w:name=\"within\""), std::string::npos) << first;
    EXPECT_NE(first.find("<w:bookmarkEnd w:id=\"2\"/>"), std::string::npos) << first;
    const std::string second = body_inner_xml(read_entry(parts[1], "word/document.xml"));
    // The end marker has to go as well, since its start is no longer in any part.
    EXPECT_EQ(second.find("bookmarkEnd"), std::string::npos) << second;
}

// A bookmark written just before a heading, ending where the heading's section ends, goes with
// the heading's part, and a link to it from another part leads there. Without the option the
// start stays where the body's order puts it, at the end of the part before.
TEST(standalone, a_bookmark_started_just_before_a_cut_goes_with_the_part_the_cut_begins) {
    temp_dir dir;
    const std::string start = "<w:bookmarkStart w:id=\"5\" w:name=\"_Toc5\"/>";
    // Two starts stand side by side before B, a bookmark and a permission range, so the test shows
    // that a whole row of them moves and keeps its order. Their ends lie just before C and already
    // belong to the part of B.
    write_document(
        dir / "in.docx",
        item("A", "Heading1") + plain("a") + start + "<w:permStart w:id=\"6\"/>" +
            item("B", "Heading1") + plain("b") + "<w:permEnd w:id=\"6\"/>" +
            "<w:bookmarkEnd w:id=\"5\"/>" + item("C", "Heading1") +
            "<w:p><w:hyperlink w:anchor=\"_Toc5\"><w:r><w:t>to B</w:t></w:r></w:hyperlink></w:p>");
    const auto parts = split(dir, "Heading 1", true);
    ASSERT_EQ(parts.size(), 3u);
    const auto body = [&](std::size_t k) {
        return body_inner_xml(read_entry(parts[k], "word/document.xml"));
    };
    EXPECT_EQ(body(0).find("_Toc5"), std::string::npos) << body(0);
    EXPECT_TRUE(body(1).starts_with(start + "<w:permStart w:id=\"6\"/>")) << body(1);
    EXPECT_NE(body(1).find("<w:permEnd w:id=\"6\"/><w:bookmarkEnd w:id=\"5\"/>"), std::string::npos)
        << body(1);
    // The link is in part C, so its target shows where the split takes the bookmark to be: in the
    // file of part B, where it was moved, and not in part A.
    EXPECT_NE(read_entry(parts[2], "word/_rels/document.xml.rels")
                  .find("Target=\"" + std::filesystem::path(parts[1]).filename().string() + "\""),
              std::string::npos);
    const auto defaults = split(dir, "Heading 1", false);
    ASSERT_EQ(defaults.size(), 3u);
    EXPECT_NE(body_inner_xml(read_entry(defaults[0], "word/document.xml")).find(start),
              std::string::npos);
}

// A body that opens with a bookmark's start before its first heading, as some converters write
// a heading's bookmark: the start goes with the heading's part, which is the first; no part of
// the start alone is written, the bookmark stays whole, and a link to it from the next part
// leads to the first part's file. Without the option the start is a part of its own.
TEST(standalone, a_bookmark_started_before_the_first_heading_makes_no_part_of_its_own) {
    temp_dir dir;
    const std::string start = "<w:bookmarkStart w:id=\"0\" w:name=\"notes\"/>";
    write_document(dir / "in.docx",
                   start +
                       "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr><w:r><w:t>Notes</w:t>"
                       "</w:r><w:bookmarkEnd w:id=\"0\"/></w:p>" +
                       plain("a") + item("More", "Heading2") +
                       "<w:p><w:hyperlink w:anchor=\"notes\"><w:r><w:t>back</w:t></w:r>"
                       "</w:hyperlink></w:p>");
    const auto parts = split(dir, "Heading 2", true);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(std::filesystem::path(parts[0]).filename(), "01_Notes.docx");
    const std::string first = body_inner_xml(read_entry(parts[0], "word/document.xml"));
    EXPECT_TRUE(first.starts_with(start + "<w:p>")) << first;
    EXPECT_NE(first.find("<w:bookmarkEnd w:id=\"0\"/>"), std::string::npos) << first;
    EXPECT_NE(read_entry(parts[1], "word/_rels/document.xml.rels")
                  .find("Target=\"01_Notes.docx\" TargetMode=\"External\""),
              std::string::npos);
    const auto defaults = split(dir, "Heading 2", false);
    ASSERT_EQ(defaults.size(), 3u);
    EXPECT_EQ(body_inner_xml(read_entry(defaults[0], "word/document.xml")), start);
}

// A bookmark that ends just after the paragraph that ends its section, in the body, stays
// whole with that section, and the part still ends with that section's properties, whether
// the run cuts at section breaks or at a style.
TEST(standalone, a_bookmark_ending_after_its_section_break_stays_with_the_section) {
    temp_dir dir;
    const auto size = [](int width) {
        return "<w:pgSz w:w=\"" + std::to_string(width) + "\" w:h=\"15840\"/>";
    };
    write_document(dir / "in.docx", item("One", "List") +
                                        "<w:bookmarkStart w:id=\"1\" w:name=\"one\"/>" +
                                        plain("x") + "<w:p><w:pPr><w:sectPr>" + size(11000) +
                                        "</w:sectPr></w:pPr><w:r><w:t>Yours</w:t></w:r></w:p>"
                                        "<w:bookmarkEnd w:id=\"1\"/>" +
                                        item("Two", "List") + plain("y") + "<w:sectPr>" +
                                        size(13000) + "</w:sectPr>");
    const std::string first_ends =
        "</w:p><w:bookmarkEnd w:id=\"1\"/><w:sectPr><w:type "
        "w:val=\"continuous\"/>" +
        size(11000) + "</w:sectPr>";
    for (const bool at_sections : {true, false}) {
        const auto out = dir / (at_sections ? "sections" : "style");
        const auto failure = split_standing_alone(
            dir / "in.docx", out, at_sections ? "" : "List",
            at_sections ? std::optional(document::break_kind::section) : std::nullopt);
        ASSERT_FALSE(failure) << *failure;
        ASSERT_EQ(file_names(out), (std::vector<std::string>{"01_One.docx", "02_Two.docx"}));
        const std::string first =
            body_inner_xml(read_entry(out / "01_One.docx", "word/document.xml"));
        EXPECT_NE(first.find("w:name=\"one\""), std::string::npos) << first;
        EXPECT_TRUE(first.ends_with(first_ends)) << at_sections << ": " << first;
    }
}

// The ranges of a tracked move (its source's, its destination's) and of tracked changes to
// custom XML markup are paired as bookmarks are, by kind and id: a range whose other end went
// to another part is left out, one within a part stays, and a range of another kind with the
// same id is a pair of its own.
class split_range_test : public testing::TestWithParam<std::string> {};

TEST_P(split_range_test, is_left_out_and_one_within_a_part_stays) {
    const std::string& kind = GetParam();
    const std::string other = kind == "bookmark" ? "perm" : "bookmark";
    const auto marker = [](const std::string& k, const char* end, const char* id) {
        return "<w:" + k + end + " w:id=\"" + id + "\"/>";
    };
    temp_dir dir;
    write_document(dir / "in.docx", item("A", "List") + marker(kind, "Start", "1") +
                                        marker(kind, "Start", "2") + marker(other, "Start", "2") +
                                        plain("a") + marker(kind, "End", "2") + item("B", "List") +
                                        marker(kind, "End", "1") + marker(other, "End", "2") +
                                        plain("b"));
    const auto parts = split(dir, "List", true);
    ASSERT_EQ(parts.size(), 2u);
    const std::string first = body_inner_xml(read_entry(parts[0], "word/document.xml"));
    EXPECT_EQ(first, item("A", "List") + marker(kind, "Start", "2") + plain("a") +
                         marker(kind, "End", "2"));
    const std::string second = body_inner_xml(read_entry(parts[1], "word/document.xml"));
    EXPECT_EQ(second, item("B", "List") + plain("b"));
}

INSTANTIATE_TEST_SUITE_P(standalone, split_range_test,
                         testing::Values("bookmark", "perm", "moveFromRange", "moveToRange",
                                         "customXmlInsRange", "customXmlDelRange",
                                         "customXmlMoveFromRange", "customXmlMoveToRange"),
                         [](const auto& info) { return info.param; });

// A move whose source is in one part and whose destination is in another keeps both ranges, each
// whole in its part, and its moved content as it was: each part shows its half of the move.
TEST(standalone, a_move_from_one_part_to_another_keeps_each_range_in_its_part) {
    temp_dir dir;
    const std::string from =
        "<w:moveFromRangeStart w:id=\"1\" w:author=\"a\" w:name=\"move1\"/>"
        "<w:p><w:moveFrom w:id=\"2\" w:author=\"a\"><w:r><w:t>moved</w:t></w:r></w:moveFrom>"
        "</w:p><w:moveFromRangeEnd w:id=\"1\"/>";
    const std::string to =
        "<w:moveToRangeStart w:id=\"3\" w:author=\"a\" w:name=\"move1\"/>"
        "<w:p><w:moveTo w:id=\"4\" w:author=\"a\"><w:r><w:t>moved</w:t></w:r></w:moveTo>"
        "</w:p><w:moveToRangeEnd w:id=\"3\"/>";
    write_document(dir / "in.docx", item("A", "List") + from + item("B", "List") + to);
    const auto parts = split(dir, "List", true);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(body_inner_xml(read_entry(parts[0], "word/document.xml")), item("A", "List") + from);
    EXPECT_EQ(body_inner_xml(read_entry(parts[1], "word/document.xml")), item("B", "List") + to);
}

// A link to a bookmark in another part leads to that part's file at the bookmark; a
// cross-reference to one keeps the text it showed. The body is written with white space between
// its elements, as some word processors write it.
TEST(standalone, links_and_cross_references_into_another_part) {
    temp_dir dir;
    // The link to the other part encloses a PAGEREF field to the same bookmark, so two rules meet
    // here: the hyperlink is kept and gets a target, while the field inside it gives way to its
    // result, 7.
    const std::string toc_entry =
        "<w:p>\n  <w:hyperlink w:anchor=\"_Toc2\">\n    <w:r><w:t>Chapter B</w:t></w:r>\n"
        "    <w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>\n"
        "    <w:r><w:instrText> PAGEREF _Toc2 \\h </w:instrText></w:r>\n"
        "    <w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>\n"
        "    <w:r><w:t>7</w:t></w:r>\n    <w:r><w:fldChar w:fldCharType=\"end\"/></w:r>\n"
        "  </w:hyperlink>\n</w:p>";
    const std::string reference =
        "<w:p>\n  <w:r><w:t>See </w:t></w:r>\n  <w:fldSimple w:instr=\" REF _Ref3 \\h \">\n"
        "    <w:r><w:t>Section B</w:t></w:r>\n  </w:fldSimple>\n  <w:r><w:t>.</w:t></w:r>\n</w:p>";
    const std::string local_link =
        "<w:p><w:hyperlink w:anchor=\"_Toc1\"><w:r><w:t>Here</w:t></w:r></w:hyperlink></w:p>";
    // Here the bookmarks are inside the heading paragraphs, so the cut before B leaves them whole.
    // The second heading holds both targets, _Toc2 for the link and _Ref3 for the cross-reference.
    write_document(dir / "in.docx",
                   "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>"
                   "<w:bookmarkStart w:id=\"1\" w:name=\"_Toc1\"/><w:r><w:t>A</w:t></w:r>"
                   "<w:bookmarkEnd w:id=\"1\"/></w:p>" +
                       toc_entry + reference + local_link +
                       "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>"
                       "<w:bookmarkStart w:id=\"2\" w:name=\"_Toc2\"/>"
                       "<w:bookmarkStart w:id=\"3\" w:name=\"_Ref3\"/><w:r><w:t>B</w:t></w:r>"
                       "<w:bookmarkEnd w:id=\"3\"/><w:bookmarkEnd w:id=\"2\"/></w:p>");
    const auto parts = split(dir, "Heading 1", true);
    ASSERT_EQ(parts.size(), 2u);
    const std::string first = body_inner_xml(read_entry(parts[0], "word/document.xml"));
    const std::string rels = read_entry(parts[0], "word/_rels/document.xml.rels");
    // The link names a relationship to the second part's file and keeps its bookmark.
    const auto id_at = first.find("<w:hyperlink w:anchor=\"_Toc2\" r:id=\"");
    // Has to stop the test when the link is missing, because the position is used to cut out the
    // id below.
    ASSERT_NE(id_at, std::string::npos) << first;
    // 36 is the length of the text searched for above, so the id runs from there to the next
    // quote. If that text changes, the three uses of the number change with it.
    const std::string id = first.substr(id_at + 36, first.find('"', id_at + 36) - id_at - 36);
    EXPECT_NE(rels.find("Id=\"" + id + "\""), std::string::npos) << rels;
    EXPECT_NE(rels.find("Target=\"" + std::filesystem::path(parts[1]).filename().string() +
                        "\" TargetMode=\"External\""),
              std::string::npos)
        << rels;
    // The page reference and the cross-reference keep their results, not their codes.
    EXPECT_EQ(first.find("PAGEREF"), std::string::npos) << first;
    EXPECT_EQ(first.find("fldChar"), std::string::npos) << first;
    EXPECT_NE(first.find("<w:t>7</w:t>"), std::string::npos) << first;
    EXPECT_EQ(first.find("fldSimple"), std::string::npos) << first;
    EXPECT_NE(first.find("<w:r><w:t>Section B</w:t></w:r>"), std::string::npos) << first;
    // A link within the part stays as it was.
    EXPECT_NE(first.find(local_link), std::string::npos) << first;
}

// ---------------------------------------------------------------------------------------------
// Elements copied as they stand
//
// A standalone run copies the body elements its rules leave as they stand and builds only those
// they edit. Each case has elements copied before and after the one a rule edits, and is split
// twice: once from a main part in UTF-8, whose elements are copied, and once from the same
// bytes declared ISO-8859-1, which the run reads as a tree throughout. Both give the same parts
// (the main part the same after canonicalisation, every other entry byte for byte), and the
// edit is made.

std::string canonical_xml(const std::string& xml) {
    const auto doc = document::parse_xml(xml, "part");
    xmlChar* text = nullptr;
    const int size = xmlC14NDocDumpMemory(doc.get(), nullptr, XML_C14N_1_0, nullptr, 0, &text);
    const std::string out = size < 0 ? "" : std::string(reinterpret_cast<const char*>(text), size);
    xmlFree(text);
    return out;
}

// The package at `path` with its main part declared ISO-8859-1 (its bytes are ASCII).
void declare_latin1(const std::filesystem::path& from, const std::filesystem::path& to) {
    test::zip_entries entries = test::read_zip(from);
    for (auto& [name, bytes] : entries) {
        if (name != "word/document.xml") continue;
        const std::string utf8 = "encoding=\"UTF-8\"";
        const auto at = bytes.find(utf8);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, utf8.size(), "encoding=\"ISO-8859-1\"");
    }
    test::write_zip(to, entries);
}

std::string filler(int n) {
    std::string xml;
    for (int i = 0; i < n; ++i) xml += plain("filler " + std::to_string(i));
    return xml;
}

std::string heading(const std::string& text, const std::string& bookmark = "") {
    if (bookmark.empty()) return item(text, "Heading1");
    return "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:bookmarkStart w:id=\"90\" "
           "w:name=\"" +
           bookmark + "\"/><w:r><w:t>" + text + "</w:t></w:r><w:bookmarkEnd w:id=\"90\"/></w:p>";
}

// A complex field whose instruction is in one paragraph and whose result is in the next.
std::string field_over_two_paragraphs(const std::string& instruction, const std::string& result) {
    return "<w:p><w:r><w:t>See </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
           "<w:r><w:instrText xml:space=\"preserve\">" +
           instruction +
           "</w:instrText></w:r></w:p>"
           "<w:p><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" +
           result + "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
}

struct copied_case {
    const char* what;
    std::string body;
    bool headers = false;                        // written beside header and footer parts
    std::optional<document::break_kind> breaks;  // else split at Heading 1
    std::size_t part = 0;                        // the part checked
    std::string text;                            // what its body holds ...
    std::size_t times = 1;                       // ... this many times
};

void PrintTo(const copied_case& c, std::ostream* out) { *out << c.what; }

class copied_elements : public testing::TestWithParam<copied_case> {};

TEST_P(copied_elements, give_the_parts_a_run_building_every_element_gives) {
    const copied_case& c = GetParam();
    temp_dir dir;
    if (c.headers) {
        write_document_with_headers(dir / "in.docx", c.body);
    } else {
        write_document(dir / "in.docx", c.body, 2);
    }
    declare_latin1(dir / "in.docx", dir / "latin1.docx");
    const auto style = c.breaks ? "" : "Heading 1";
    const auto copied = split_standing_alone(dir / "in.docx", dir / "copied", style, c.breaks);
    ASSERT_FALSE(copied) << *copied;
    const auto built = split_standing_alone(dir / "latin1.docx", dir / "built", style, c.breaks);
    ASSERT_FALSE(built) << *built;
    const auto names = file_names(dir / "copied");
    ASSERT_EQ(names, file_names(dir / "built"));
    ASSERT_LT(c.part, names.size());
    for (const auto& name : names) {
        const auto a = test::read_zip(dir / "copied" / name);
        const auto b = test::read_zip(dir / "built" / name);
        ASSERT_EQ(a.size(), b.size()) << name;
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].first, b[i].first) << name;
            if (a[i].first == "word/document.xml") {
                EXPECT_EQ(canonical_xml(a[i].second), canonical_xml(b[i].second)) << name;
            } else {
                EXPECT_EQ(a[i].second, b[i].second) << name << " " << a[i].first;
            }
        }
    }
    const std::string body =
        body_inner_xml(read_entry(dir / "copied" / names[c.part], "word/document.xml"));
    std::size_t times = 0;
    for (auto at = body.find(c.text); at != std::string::npos; at = body.find(c.text, at + 1))
        ++times;
    EXPECT_EQ(times, c.times) << body;
}

const std::string mc_ns = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// A paragraph whose run holds markup-compatible content: two paragraphs for readers that know
// it, three for those that do not.
const std::string alternate_content =
    "<w:p><w:r><mc:AlternateContent xmlns:mc=\"" + mc_ns +
    "\"><mc:Choice Requires=\"wps\"><w:txbxContent>" + plain("box 1") + plain("box 2") +
    "</w:txbxContent></mc:Choice><mc:Fallback><w:txbxContent>" + plain("box 1") + plain("box 2") +
    plain("box 3") + "</w:txbxContent></mc:Fallback></mc:AlternateContent></w:r></w:p>";

std::string table_of(int paragraphs) {
    std::string xml = "<w:tbl><w:tr><w:tc>";
    for (int i = 0; i < paragraphs; ++i) xml += plain("cell");
    return xml + "</w:tc></w:tr></w:tbl>";
}

const std::string page_size = "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>";

// A bookmark that begins in the part at "A" and ends in the part at "B".
std::string bookmark_over_a_cut() {
    return heading("A") + filler(1) +
           "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"over\"/><w:r><w:t>a</w:t></w:r></w:p>" +
           filler(1) + heading("B") + filler(1) +
           "<w:p><w:r><w:t>b</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>" + filler(1);
}

INSTANTIATE_TEST_SUITE_P(
    standalone, copied_elements,
    testing::Values(
        copied_case{"a_list_item_numbered_in_an_instance_of_its_part",
                    heading("A") + item("one", "List", "2") + item("two", "List", "2") + filler(2) +
                        heading("B") + filler(2) + item("three", "List", "2") + filler(2),
                    false, std::nullopt, 1, "<w:numId w:val=\"2\"/>", 0},
        copied_case{"a_list_item_after_markup_compatible_content",
                    heading("A") + item("one", "List", "2") + heading("B") + alternate_content +
                        filler(1) + item("two", "List", "2") + item("three", "List", "2") +
                        filler(1),
                    false, std::nullopt, 1, "<w:numId w:val=\"2\"/>", 0},
        copied_case{"a_list_item_after_a_table_of_hundreds_of_paragraphs",
                    heading("A") + item("one", "List", "2") + heading("B") + table_of(300) +
                        filler(1) + item("two", "List", "2") + filler(1),
                    false, std::nullopt, 1, "<w:numId w:val=\"2\"/>", 0},
        copied_case{"a_note_reference_in_a_part_of_two_sections",
                    heading("A") + "<w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>" +
                        heading("B") + filler(2) +
                        "<w:p><w:r><w:footnoteReference w:id=\"2\"/></w:r></w:p>" +
                        section_break(page_size) + filler(2) + "<w:sectPr>" + page_size +
                        "</w:sectPr>",
                    false, std::nullopt, 1, "<w:numStart w:val=\"2\"/>"},
        copied_case{"a_caption_of_a_simple_field",
                    heading("A") +
                        "<w:p><w:fldSimple w:instr=\" SEQ Figure \"><w:r><w:t>1</w:t>"
                        "</w:r></w:fldSimple></w:p>" +
                        heading("B") + filler(2) +
                        "<w:p><w:fldSimple w:instr=\" SEQ Figure \"><w:r><w:t>2</w:t></w:r>"
                        "</w:fldSimple></w:p>" +
                        filler(2),
                    false, std::nullopt, 1, "\\r 2"},
        copied_case{"a_caption_of_a_field_over_two_paragraphs",
                    heading("A") + field_over_two_paragraphs(" SEQ Figure ", "1") + heading("B") +
                        filler(2) + field_over_two_paragraphs(" SEQ Figure ", "2") + filler(2),
                    false, std::nullopt, 1, "\\r 2"},
        copied_case{"a_bookmark_start_whose_end_is_in_another_part", bookmark_over_a_cut(), false,
                    std::nullopt, 0, "bookmarkStart", 0},
        copied_case{"a_bookmark_end_whose_start_is_in_another_part", bookmark_over_a_cut(), false,
                    std::nullopt, 1, "bookmarkEnd", 0},
        copied_case{"a_hyperlink_to_a_bookmark_in_another_part",
                    heading("A") + filler(1) +
                        "<w:p><w:hyperlink w:anchor=\"_B\"><w:r><w:t>to B</w:t></w:r>"
                        "</w:hyperlink></w:p>" +
                        filler(1) + heading("B", "_B") + filler(1),
                    false, std::nullopt, 0, "<w:hyperlink w:anchor=\"_B\" r:id=\"rIdPart1\">"},
        copied_case{"a_cross_reference_over_two_paragraphs_into_another_part",
                    heading("A") + filler(1) + field_over_two_paragraphs(" REF _B \\h ", "B") +
                        filler(1) + heading("B", "_B") + filler(1),
                    false, std::nullopt, 0, "fldChar", 0},
        copied_case{"a_hyperlink_field_into_another_part",
                    heading("A") + filler(1) +
                        field_over_two_paragraphs(" HYPERLINK \\l \"_B\" ", "B") + filler(1) +
                        heading("B", "_B") + filler(1),
                    false, std::nullopt, 0, "HYPERLINK \"02_B.docx\""},
        copied_case{"a_section_break_naming_the_header_it_inherits",
                    heading("A") +
                        section_break("<w:headerReference w:type=\"default\" "
                                      "r:id=\"rIdH1\"/>" +
                                      page_size) +
                        heading("B") + filler(2) + section_break(page_size) + filler(2) +
                        "<w:sectPr>" + page_size + "</w:sectPr>",
                    true, std::nullopt, 1, "r:id=\"rIdH1\"", 2},
        copied_case{
            "a_page_break_a_part_opens_with",
            filler(2) + "<w:p><w:r><w:br w:type=\"page\"/><w:t>B</w:t></w:r></w:p>" + filler(2) +
                "<w:p><w:r><w:br w:type=\"page\"/></w:r><w:r><w:t>C</w:t></w:r></w:p>" + filler(2),
            false, document::break_kind::page, 1, "w:type=\"page\"", 0}),
    [](const auto& info) { return std::string(info.param.what); });

// A standalone run that ends before its first part (a style that cuts nowhere and is refused,
// a main part that turns out damaged after a section break was read, a stop in the first pass)
// fails or stops cleanly: the section properties read so far outlive the tree they came from.
TEST(standalone, a_run_that_ends_in_its_first_pass_after_a_section_break_ends_cleanly) {
    temp_dir dir;
    const std::string sections = item("A", "Heading1") +
                                 "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"15840\"/></w:sectPr>"
                                 "</w:pPr></w:p>" +
                                 item("B", "Heading1") + "<w:sectPr/>";
    write_document(dir / "in.docx", sections);
    const std::atomic<bool> is_running{true};
    for (const bool dry_run : {false, true}) {
        test::recording_receiver r;
        auto request =
            test::run_request(dir / "in.docx", "No Such Style", dir / "out", is_running, r);
        request.standalone = true;
        request.describe_refusal = [] { return std::optional<std::string>("refused"); };
        if (dry_run) {
            name_parts(request, [](const std::string&) { ADD_FAILURE() << "a part was named"; });
        } else {
            run_process(request);
        }
        EXPECT_EQ(r.failure, "refused");
        EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    }

    // Damaged after the section break and the body's own section properties.
    write_document(dir / "damaged.docx", sections + "<w:p><w:r></w:p>");
    test::recording_receiver damaged;
    auto request =
        test::run_request(dir / "damaged.docx", "heading 1", dir / "out", is_running, damaged);
    request.standalone = true;
    run_process(request);
    ASSERT_TRUE(damaged.failure);
    EXPECT_NE(damaged.failure->find("word/document.xml"), std::string::npos) << *damaged.failure;

    // Stopped at the last element of the first pass, with every section break read.
    const auto package = document::wordml_package::open(dir / "in.docx");
    for (int stop_at = 1; stop_at <= 4; ++stop_at) {
        standalone::census census(package);
        const survey_extension extension = census.extension();
        int asked = 0;
        EXPECT_THROW(survey_run(
                         document::wordml_package::open(dir / "in.docx"),
                         {.style_ids = {"Heading1"}}, [&] { return ++asked > stop_at; }, extension),
                     stopped);
    }
}

}  // namespace
}  // namespace quirelane::engine
