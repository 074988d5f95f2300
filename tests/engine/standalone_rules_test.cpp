// The rules that make parts stand alone, each on a small body: what the first pass plans for
// every part, and how the elements are counted so that the second pass finds them again.

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <algorithm>
#include <functional>

#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"
#include "engine/run_survey.h"
#include "engine/standalone/body_walk.h"
#include "engine/standalone/census.h"
#include "standalone_fixture.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

using test::body_inner_xml;
using test::read_entry;
using test::temp_dir;
using test::standalone::item;
using test::standalone::plain;
using test::standalone::split;
using test::standalone::w;
using test::standalone::write_document;

// The tests work at three depths. walked feeds a snippet straight to body_walk and prints the
// ordinals it hands out; plan_of runs the first pass with a census attached and returns the plan
// for inspection; the later tests call split and search the XML of the written parts. The plan
// tests rest on the counting, because a text box holds its content twice and counting both copies
// would push list, note and caption numbers too far. Each test that needs a document writes it
// into a temp_dir of its own, so no files pass from one test to another.
const std::string mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// ---------------------------------------------------------------------------------------------
// Counting

// Each counted element of `xml` as the walk numbers it: its name, its ordinal ("-" for none)
// and "r" when it is a copy of content counted already.
std::string walked(const std::string& xml) {
    // The wrapping root declares both prefixes, so the snippets in the cases can use w: and mc:
    // without declaring them.
    const auto doc = document::parse_xml(
        "<w:body xmlns:w=\"" + w + "\" xmlns:mc=\"" + mc + "\">" + xml + "</w:body>", "walk");
    standalone::body_walk walk(w);
    std::string out;
    // A std::function rather than auto, because the lambda has to call itself by name to go down
    // into the children.
    std::function<void(xmlNode*)> visit = [&](xmlNode* n) {
        for (xmlNode* c = n->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            const std::string_view ns = c->ns ? document::as_view(c->ns->href) : "";
            const auto type = document::attribute(c, w, "fldCharType");
            // start is called for every element, counted or not, and end follows once its children
            // are done. The walk sees only one element at a time, so this pairing is how it learns
            // what lies inside a Choice or a Fallback; a missed end would leave it one level too
            // deep for the rest of the snippet.
            const auto step = walk.start(document::as_view(c->name), ns, type);
            // Other elements print only when they get an ordinal, so the "separate" fldChar in the
            // first case leaves no trace. Paragraphs and hyperlinks print even without one, which
            // makes a copy that has no counterpart visible as "p-r" instead of silently missing.
            const bool counted =
                step.ordinal || (ns == w && (document::as_view(c->name) == "p" ||
                                             document::as_view(c->name) == "hyperlink"));
            if (counted) {
                out += (out.empty() ? "" : " ") + std::string(document::as_view(c->name)) +
                       (step.ordinal ? std::to_string(*step.ordinal) : "-") +
                       (step.replayed ? "r" : "");
            }
            visit(c);
            walk.end();
        }
    };
    visit(xmlDocGetRootElement(doc.get()));
    return out;
}

struct walk_case {
    const char* what;
    std::string xml;
    std::string expected;
};

// GoogleTest finds this overload when it describes a parameter. Without it the struct would be
// shown as a dump of its raw bytes.
void PrintTo(const walk_case& c, std::ostream* out) { *out << c.what; }

// Needs no state of its own; it only ties walk_case to the parameterized test below.
class body_walk_counts : public testing::TestWithParam<walk_case> {};

TEST_P(body_walk_counts, each_kind_in_body_order_and_markup_compatible_content_once) {
    EXPECT_EQ(walked(GetParam().xml), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    standalone, body_walk_counts,
    testing::Values(
        walk_case{"kinds apart",
                  "<w:p><w:hyperlink/><w:bookmarkStart/><w:fldSimple/></w:p>"
                  "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                  "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                  "<w:bookmarkEnd/></w:p>",
                  "p0 hyperlink0 bookmarkStart0 fldSimple0 p1 fldChar1 bookmarkEnd1"},
        walk_case{"the ranges of moves and of custom XML changes are markers, moved content not",
                  "<w:moveFromRangeStart/><w:p><w:moveFrom/></w:p><w:moveFromRangeEnd/>"
                  "<w:customXmlDelRangeStart/><w:moveToRangeEnd/>",
                  "moveFromRangeStart0 p0 moveFromRangeEnd1 customXmlDelRangeStart2 "
                  "moveToRangeEnd3"},
        walk_case{"a fallback repeats its choice",
                  "<mc:AlternateContent><mc:Choice><w:p/><w:p/></mc:Choice>"
                  "<mc:Fallback><w:p/><w:p/></mc:Fallback></mc:AlternateContent><w:p/>",
                  "p0 p1 p0r p1r p2"},
        walk_case{"a fallback with more than its choice",
                  "<mc:AlternateContent><mc:Choice><w:p/></mc:Choice>"
                  "<mc:Fallback><w:p/><w:p/></mc:Fallback></mc:AlternateContent><w:p/>",
                  "p0 p0r p-r p1"},
        walk_case{"a fallback with less than its choice",
                  "<mc:AlternateContent><mc:Choice><w:p/><w:p/></mc:Choice>"
                  "<mc:Fallback><w:p/></mc:Fallback></mc:AlternateContent><w:p/>",
                  "p0 p1 p0r p2"},
        walk_case{"a second choice repeats the first",
                  "<mc:AlternateContent><mc:Choice><w:hyperlink/></mc:Choice>"
                  "<mc:Choice><w:hyperlink/></mc:Choice><mc:Fallback><w:hyperlink/></mc:Fallback>"
                  "</mc:AlternateContent><w:hyperlink/>",
                  "hyperlink0 hyperlink0r hyperlink0r hyperlink1"},
        walk_case{"only a fallback is shown",
                  "<mc:AlternateContent><mc:Fallback><w:p/></mc:Fallback></mc:AlternateContent>"
                  "<w:p/>",
                  "p0 p1"},
        walk_case{"alternatives within a choice",
                  "<mc:AlternateContent><mc:Choice><w:p/>"
                  "<mc:AlternateContent><mc:Choice><w:p/></mc:Choice>"
                  "<mc:Fallback><w:p/></mc:Fallback></mc:AlternateContent></mc:Choice>"
                  "<mc:Fallback><w:p/><w:p/></mc:Fallback></mc:AlternateContent><w:p/>",
                  "p0 p1 p1r p0r p1r p2"}));

// ---------------------------------------------------------------------------------------------
// Plans

struct planned {
    body_survey body;
    standalone::run_changes plan;
};

// The plan of a standalone run of `body` cut at Heading1.
planned survey_of(const temp_dir& dir, const std::string& body, int notes = 0) {
    write_document(dir / "in.docx", body, notes);
    auto package = document::wordml_package::open(dir / "in.docx");
    standalone::census census(package);
    run_survey run = survey_run(
        std::move(package), {.style_ids = {"Heading1"}, .starts_go_with_cut = true},
        [] { return false; }, census.extension());
    planned p{run.body, {}};
    p.plan = census.decide_changes(p.body, {});
    return p;
}

// A text box as Word writes it: the same content for readers of drawing markup and, again, for
// readers of VML.
std::string text_box(const std::string& content) {
    // content goes in twice, word for word, once under the Choice and once under the Fallback. The
    // mc, wps and v prefixes are declared where they are used, so only w has to come from the
    // document around it. The box sits in a paragraph of its own, which is counted too.
    return "<w:p><w:r><mc:AlternateContent xmlns:mc=\"" + mc +
           "\"><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx xmlns:wps=\"http://schemas."
           "microsoft.com/office/word/2010/wordprocessingShape\"><w:txbxContent>" +
           content +
           "</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:txbxContent>" +
           content +
           "</w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent>"
           "</w:r></w:p>";
}

std::string caption(const std::string& shown) {
    // shown is only the stored result of the field. The instruction ends in a space, which is why
    // a reset added to it later appears after two spaces.
    return "<w:p><w:fldSimple w:instr=\" SEQ Figure \"><w:r><w:t>" + shown +
           "</w:t></w:r></w:fldSimple></w:p>";
}

std::string footnote(int id) {
    // The id has to exist in the footnotes part, so callers pass plan_of at least as many notes as
    // the highest id they refer to.
    return "<w:p><w:r><w:footnoteReference w:id=\"" + std::to_string(id) + "\"/></w:r></w:p>";
}

TEST(standalone_rules, a_list_item_in_a_text_box_is_counted_once) {
    temp_dir dir;
    const auto p = survey_of(dir, item("A", "Heading1") + text_box(item("one", "List", "2")) +
                                      item("two", "List", "2") + item("B", "Heading1") +
                                      item("three", "List", "2"));
    ASSERT_EQ(p.plan.parts.size(), 2u);
    // The headings' list goes on in the part too; the plain list's item shows 3.
    const auto& lists = p.plan.parts[1].lists;
    const auto plain_list = std::find_if(
        lists.begin(), lists.end(), [](const standalone::added_list& l) { return l.like == "2"; });
    ASSERT_NE(plain_list, lists.end());
    EXPECT_EQ(plain_list->starts[0], 3);
}

TEST(standalone_rules, a_caption_in_a_text_box_is_counted_once) {
    temp_dir dir;
    const auto p = survey_of(
        dir, item("A", "Heading1") + text_box(caption("1")) + item("B", "Heading1") + caption("2"));
    ASSERT_EQ(p.plan.sequence_resets.size(), 1u);
    EXPECT_EQ(p.plan.sequence_resets.begin()->second, 2);
}

TEST(standalone_rules, a_note_referenced_from_a_text_box_is_counted_once) {
    temp_dir dir;
    const auto p = survey_of(
        dir, item("A", "Heading1") + text_box(footnote(1)) + item("B", "Heading1") + footnote(2),
        2);
    EXPECT_EQ(p.plan.parts[1].footnote_start, 2);
    EXPECT_EQ(p.plan.uses.of(0, standalone::part_uses::footnote), (std::set<std::string>{"1"}));
}

// A comment stays in the part that holds its reference; its range markers go from any other.
TEST(standalone_rules, a_comment_range_stays_only_where_its_comment_does) {
    const std::string start = "<w:commentRangeStart w:id=\"7\"/>";
    const std::string end = "<w:commentRangeEnd w:id=\"7\"/>";
    const std::string reference = "<w:p><w:r><w:commentReference w:id=\"7\"/></w:r></w:p>";
    struct placing {
        const char* what;
        std::string body;
        bool dropped;
        std::vector<std::set<std::string>> comments;  // by part
    };
    const placing placings[] = {
        {"all in one part",
         item("A", "Heading1") + start + plain("a") + end + reference + item("B", "Heading1"),
         false,
         {{"7"}, {}}},
        {"the reference in the next part",
         item("A", "Heading1") + start + plain("a") + end + item("B", "Heading1") + reference,
         true,
         {{}, {"7"}}},
        {"no reference at all",
         item("A", "Heading1") + start + plain("a") + end + item("B", "Heading1"),
         true,
         {{}, {}}},
    };
    for (const auto& placing : placings) {
        temp_dir dir;
        const auto p = survey_of(dir, placing.body);
        EXPECT_EQ(!p.plan.dropped_markers.empty(), placing.dropped) << placing.what;
        EXPECT_EQ(p.plan.dropped_markers.size(), placing.dropped ? 2u : 0u) << placing.what;
        ASSERT_EQ(p.plan.parts.size(), placing.comments.size()) << placing.what;
        for (std::size_t k = 0; k < p.plan.parts.size(); ++k) {
            EXPECT_EQ(p.plan.uses.of(k, standalone::part_uses::comment), placing.comments[k])
                << placing.what;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Both copies of a text box in a part are edited alike.

TEST(standalone_rules, both_copies_of_a_text_box_are_edited_alike) {
    temp_dir dir;
    // The first part uses up number 1 of list 2 and of the Figure sequence and holds bookmark "a".
    // The second part therefore needs all three kinds of edit inside its text box: a new list
    // instance, a sequence reset and a link to the other file.
    write_document(dir / "in.docx",
                   item("A", "Heading1") + "<w:bookmarkStart w:id=\"1\" w:name=\"a\"/>" +
                       item("one", "List", "2") + "<w:bookmarkEnd w:id=\"1\"/>" + caption("1") +
                       item("B", "Heading1") +
                       text_box(item("two", "List", "2") + caption("2") +
                                "<w:p><w:hyperlink w:anchor=\"a\"><w:r><w:t>to A</w:t></w:r>"
                                "</w:hyperlink></w:p>"));
    const auto parts = split(dir, "Heading 1", true);
    ASSERT_EQ(parts.size(), 2u);
    const std::string second = body_inner_xml(read_entry(parts[1], "word/document.xml"));
    // Counts occurrences instead of only finding one, because an edit made in the Choice alone
    // would pass a plain search.
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = second.find(what); at != std::string::npos; at = second.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    // The heading's list instance is 4, the text box item's 5.
    EXPECT_EQ(count("<w:numId w:val=\"5\"/>"), 2u) << second;
    // The two spaces come from joining the instruction " SEQ Figure " with the added " \r 2 ".
    EXPECT_EQ(count("SEQ Figure  \\r 2 "), 2u) << second;
    // Both copies of the link name the same relationship, so one target serves the two of them.
    EXPECT_EQ(count("r:id=\"rIdPart1\""), 2u) << second;
}

// A hyperlink field to a bookmark in another part names that part's file; one to a bookmark of
// its own part, or to another file already, stays as it was.
TEST(standalone_rules, a_hyperlink_field_into_another_part_names_its_file) {
    temp_dir dir;
    // Splits the instruction over two runs, as the code of a complex field may be. The call below
    // breaks the bookmark name itself, "th" and "ere", so the field can only be recognized after
    // its pieces are joined.
    const auto complex = [](const std::string& first, const std::string& rest) {
        return "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
               "xml:space=\"preserve\">" +
               first + "</w:instrText></w:r><w:r><w:instrText xml:space=\"preserve\">" + rest +
               "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
               "<w:r><w:t>see</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    };
    // Here the instruction is an attribute value, so callers write its quotes as &quot;, unlike
    // the text passed to complex.
    const auto simple = [](const std::string& instruction) {
        return "<w:p><w:fldSimple w:instr=\"" + instruction +
               "\"><w:r><w:t>see</w:t></w:r></w:fldSimple></w:p>";
    };
    write_document(dir / "in.docx",
                   item("A", "Heading1") + "<w:bookmarkStart w:id=\"1\" w:name=\"there\"/>" +
                       plain("a") + "<w:bookmarkEnd w:id=\"1\"/>" + item("B", "Heading1") +
                       "<w:bookmarkStart w:id=\"2\" w:name=\"here\"/>" + plain("b") +
                       "<w:bookmarkEnd w:id=\"2\"/>" +
                       complex(" HYPERLINK \\l \"th", "ere\" \\o \"a tip\" ") +
                       simple(" HYPERLINK \\l &quot;there&quot; ") +
                       simple(" HYPERLINK \\l &quot;here&quot; ") +
                       simple(" HYPERLINK &quot;other.docx&quot; \\l &quot;there&quot; "));
    const auto parts = split(dir, "Heading 1", true);
    ASSERT_EQ(parts.size(), 2u);
    const std::string file = std::filesystem::path(parts[0]).filename().string();
    const std::string second = body_inner_xml(read_entry(parts[1], "word/document.xml"));
    // The whole instruction now stands in the first run with the file name ahead of \l, and the
    // second run stays behind empty. The \o switch and its text, which came from the second piece,
    // have to survive the rewrite.
    EXPECT_NE(second.find("<w:instrText xml:space=\"preserve\"> HYPERLINK \"" + file +
                          "\" \\l \"there\" \\o \"a tip\" </w:instrText></w:r><w:r/>"),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("w:instr=\" HYPERLINK &quot;" + file + "&quot; \\l &quot;there&quot; \""),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("w:instr=\" HYPERLINK \\l &quot;here&quot; \""), std::string::npos)
        << second;
    EXPECT_NE(second.find("w:instr=\" HYPERLINK &quot;other.docx&quot; \\l &quot;there&quot; \""),
              std::string::npos)
        << second;
}

// A part that adds lists writes a numbering part of what it can reach: the lists its body names
// and those named outside the body (the styles, a note), with their definitions, and the lists
// it adds after the source's.
TEST(standalone_rules, a_numbering_part_that_adds_lists_keeps_what_the_part_reaches) {
    const std::string body = item("A", "Heading1") + item("one", "List", "2") +
                             item("B", "Heading1") + item("two", "List", "2");
    // Nothing in the body refers to note 1. Its list still has to be kept, since the footnotes
    // part names it.
    const std::string note_naming_list_3 =
        "<w:footnotes xmlns:w=\"" + w +
        "\"><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p/></w:footnote>"
        "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p/></w:footnote>"
        "<w:footnote w:id=\"1\">" +
        item("n", "List", "3") + "</w:footnote></w:footnotes>";
    struct numbering_case {
        const char* what;
        std::string footnotes;
        std::string instances;  // the w:num elements the second part's numbering holds
    };
    // Instance 1 stays because the heading styles name it and 2 because the body does; 4 and 5 are
    // the added ones, continuing the headings and the plain list. Leaving out 3 does not renumber
    // the added lists.
    const numbering_case cases[] = {
        {"list 3 named nowhere", "", "1 2 4 5"},
        {"list 3 named by a note", note_naming_list_3, "1 2 3 4 5"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        write_document(dir / "in.docx", body, 0, c.footnotes);
        const auto parts = split(dir, "Heading 1", true);
        ASSERT_EQ(parts.size(), 2u) << c.what;
        const auto numbering = document::parse_xml(read_entry(parts[1], "word/numbering.xml"), "n");
        std::string instances;
        std::vector<std::string> abstracts;
        for (xmlNode* n = xmlDocGetRootElement(numbering.get())->children; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            const std::string name(document::as_view(n->name));
            if (name == "num") {
                // Ids are gathered in document order, so the comparisons below also check the
                // order of the elements. A missing id shows up as "?" in the failure text instead
                // of being skipped.
                instances += (instances.empty() ? "" : " ") +
                             document::attribute(n, w, "numId").value_or("?");
            } else if (name == "abstractNum") {
                abstracts.push_back(document::attribute(n, w, "abstractNumId").value_or("?"));
            }
        }
        EXPECT_EQ(instances, c.instances) << c.what;
        // The same in both cases: list 3 is list 2 started again, so dropping or keeping its
        // instance changes nothing among the definitions.
        EXPECT_EQ(abstracts, (std::vector<std::string>{"0", "1", "2", "3"})) << c.what;
    }
}

// A note's link to a bookmark in another part leads to that part's file, through a relationship
// of the notes part; its cross-reference keeps its result. The part holding the bookmark keeps
// the note's links as they are.
TEST(standalone_rules, a_note_links_into_another_part_as_the_body_does) {
    temp_dir dir;
    // Note 1 is referenced from the second part and note 2 from the first, and both link to
    // bookmark "a" in the first part. Note 1 also has a REF field, to show that a cross-reference
    // is treated differently from a link.
    const std::string notes =
        "<w:footnotes xmlns:w=\"" + w +
        "\"><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p/></w:footnote>"
        "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p/></w:footnote>"
        "<w:footnote w:id=\"1\"><w:p><w:hyperlink w:anchor=\"a\"><w:r><w:t>to A</w:t></w:r>"
        "</w:hyperlink><w:fldSimple w:instr=\" REF a \"><w:r><w:t>A</w:t></w:r></w:fldSimple>"
        "</w:p></w:footnote>"
        "<w:footnote w:id=\"2\"><w:p><w:hyperlink w:anchor=\"a\"><w:r><w:t>here</w:t></w:r>"
        "</w:hyperlink></w:p></w:footnote></w:footnotes>";
    write_document(dir / "in.docx",
                   item("A", "Heading1") + "<w:bookmarkStart w:id=\"1\" w:name=\"a\"/>" +
                       plain("a") + "<w:bookmarkEnd w:id=\"1\"/>" + footnote(2) +
                       item("B", "Heading1") + footnote(1),
                   0, notes);
    const auto parts = split(dir, "Heading 1", true);
    ASSERT_EQ(parts.size(), 2u);
    const std::string file = std::filesystem::path(parts[0]).filename().string();
    const std::string first = read_entry(parts[0], "word/footnotes.xml");
    // No link in the first part's notes may get a relationship, because the bookmark is in that
    // same file.
    EXPECT_EQ(first.find("r:id"), std::string::npos) << first;
    const std::string second = read_entry(parts[1], "word/footnotes.xml");
    // The r prefix is declared on the hyperlink itself, as the root of this footnotes part
    // declares only w.
    EXPECT_NE(second.find("<w:hyperlink xmlns:r=\"http://schemas.openxmlformats.org/"
                          "officeDocument/2006/relationships\" w:anchor=\"a\" r:id=\"rIdPart1\">"),
              std::string::npos)
        << second;
    EXPECT_EQ(second.find("fldSimple"), std::string::npos) << second;
    EXPECT_NE(second.find("<w:r><w:t>A</w:t></w:r>"), std::string::npos) << second;
    // Relationship ids belong to the part that uses them, so the target has to be in the
    // relationships of footnotes.xml; an entry in those of document.xml would not serve the note.
    const std::string rels = read_entry(parts[1], "word/_rels/footnotes.xml.rels");
    EXPECT_NE(rels.find("Id=\"rIdPart1\""), std::string::npos) << rels;
    EXPECT_NE(rels.find("Target=\"" + file + "\" TargetMode=\"External\""), std::string::npos)
        << rels;
}

}  // namespace
}  // namespace quirelane::engine
