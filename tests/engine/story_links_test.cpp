// Links and cross-references in a story beside the body (a note, a header), edited for one part:
// what leads to a bookmark in another part is taken there or keeps its result, and the rest is
// left as it stands.

#include "engine/standalone/story_links.h"

#include <gtest/gtest.h>

#include <map>

#include "document/xml/element_serialiser.h"
#include "document/xml/xml_parser.h"
#include "support/test_package.h"

namespace quirelane::engine::standalone {
namespace {

const std::string w = test::w_ns;

// One row of the table. Both strings are compared as serialised text, so attribute order,
// namespace declarations and empty runs count. A row whose two strings are equal also demands that
// the edit reports no change.
struct story_case {
    const char* what;
    std::string story;     // the inside of one w:p of a footnote
    std::string expected;  // the same after the edit
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// story_case. A failing row is then shown by its description.
void PrintTo(const story_case& c, std::ostream* out) { *out << c.what; }

class story_edit : public testing::TestWithParam<story_case> {};

// "there" is a bookmark of the part in "02_B.docx"; "here" one of the part being written.
TEST_P(story_edit, leads_what_goes_to_another_part_there_and_leaves_the_rest) {
    // Only the w prefix is declared here, which is why a row that gains an r:id expects xmlns:r on
    // the hyperlink itself.
    const std::string open = "<w:footnotes xmlns:w=\"" + w + "\"><w:footnote w:id=\"1\"><w:p>";
    const std::string close = "</w:p></w:footnote></w:footnotes>";
    const auto doc = document::parse_xml(open + GetParam().story + close, "footnotes.xml");
    std::map<std::string, std::string> relationships;
    const story_targets targets{
        [](std::string_view bookmark) -> std::optional<std::string> {
            // Any other name, "here" included, yields nullopt, which is how a bookmark with no
            // other part to lead to is told to the edit.
            if (bookmark == "there") return "02_B.docx";
            return std::nullopt;
        },
        [&](const std::string& file) -> std::optional<std::string> {
            // The id is built before the insertion, so the first file sees size 0 and gets
            // rIdPart1. A file asked for again keeps the id it already has.
            return relationships
                .try_emplace(file, "rIdPart" + std::to_string(relationships.size() + 1))
                .first->second;
        }};
    const bool changed = edit_story(doc.get(), w, targets);
    document::element_serialiser serialiser;
    // Steps from w:footnotes to w:footnote to w:p. This relies on the wrapper having no white
    // space between its tags, since a text node there would be taken for the element.
    xmlNode* p = xmlDocGetRootElement(doc.get())->children->children;
    std::string inside;
    for (xmlNode* c = p->children; c; c = c->next) inside += serialiser.serialise(doc.get(), c);
    EXPECT_EQ(inside, GetParam().expected);
    EXPECT_EQ(changed, GetParam().expected != GetParam().story);
}

const std::string run = "<w:r><w:t>see</w:t></w:r>";

// A field whose runs are separate loses its markers and instruction but keeps the emptied runs as
// <w:r/>, while a w:fldSimple gives way to the run inside it. In the split instruction "th" and
// "ere" join to "there" across two runs. The new instruction goes whole into the first and the
// second is left empty, with xml:space="preserve" keeping its outer spaces.
INSTANTIATE_TEST_SUITE_P(
    standalone, story_edit,
    testing::Values(
        story_case{"a hyperlink to another part",
                   "<w:hyperlink w:anchor=\"there\">" + run + "</w:hyperlink>",
                   "<w:hyperlink xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships\" w:anchor=\"there\" r:id=\"rIdPart1\">" +
                       run + "</w:hyperlink>"},
        story_case{"a hyperlink within the part",
                   "<w:hyperlink w:anchor=\"here\">" + run + "</w:hyperlink>",
                   "<w:hyperlink w:anchor=\"here\">" + run + "</w:hyperlink>"},
        story_case{"a cross-reference to another part",
                   "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> REF there "
                   "\\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                       run + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
                   "<w:r/><w:r/><w:r/>" + run + "<w:r/>"},
        story_case{"a simple cross-reference to another part",
                   "<w:fldSimple w:instr=\" PAGEREF there \">" + run + "</w:fldSimple>", run},
        story_case{"a cross-reference within the part",
                   "<w:fldSimple w:instr=\" REF here \">" + run + "</w:fldSimple>",
                   "<w:fldSimple w:instr=\" REF here \">" + run + "</w:fldSimple>"},
        story_case{"a hyperlink field to another part, its instruction in pieces",
                   "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> HYPERLINK "
                   "\\l \"th</w:instrText></w:r><w:r><w:instrText>ere\" </w:instrText></w:r><w:r>"
                   "<w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                       run + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
                   "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
                   "xml:space=\"preserve\"> HYPERLINK \"02_B.docx\" \\l \"there\" </w:instrText>"
                   "</w:r><w:r/><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                       run + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"},
        story_case{"a page number", "<w:fldSimple w:instr=\" PAGE \">" + run + "</w:fldSimple>",
                   "<w:fldSimple w:instr=\" PAGE \">" + run + "</w:fldSimple>"}));

}  // namespace
}  // namespace quirelane::engine::standalone
