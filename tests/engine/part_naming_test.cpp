// How parts are named from a list, from the first match of a pattern, and from the text a
// reader shows, beside the usual names from all the character data of a first paragraph.

#include "engine/part_naming.h"

#include <gtest/gtest.h>

#include "engine/run_survey.h"
#include "support/case_names.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

using document::break_kind;
using test::para;
using test::temp_dir;

std::string run(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
std::string paragraph(const std::string& runs) { return "<w:p>" + runs + "</w:p>"; }

const std::string letter_end =
    "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/></w:sectPr></w:pPr></w:p>";

// What a reader does not show, beside what it does: a table of contents' field code before its
// result, a drawing's coordinates before the text of its run, deleted and moved-away text, and
// a text box given again for older readers.
const std::string toc = paragraph(
    "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> TOC \\h \\z \\c "
    "\"Table\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
    run("Contents") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
const std::string drawing = paragraph(
    "<w:r><w:drawing><wp:anchor "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
    "<wp:positionH><wp:posOffset>3771900</wp:posOffset></wp:positionH><wp:positionV>"
    "<wp:posOffset>114300</wp:posOffset></wp:positionV></wp:anchor></w:drawing></w:r>" +
    run("Aged"));
const std::string tabbed = paragraph("<w:r><w:t>7</w:t><w:tab/><w:t>REFERENCES</w:t></w:r>");
const std::string broken = paragraph("<w:r><w:t>Dear</w:t><w:br/><w:t>Ann</w:t></w:r>");
const std::string hidden = paragraph(
    "<w:r><w:rPr><w:vanish/></w:rPr><w:t>Hidden</w:t><w:tab/></w:r><w:r><w:rPr>"
    "<w:vanish w:val=\"0\"/></w:rPr><w:t>Shown</w:t></w:r>");
const std::string revised = paragraph(
    "<w:del w:id=\"1\"><w:r><w:delText>Old</w:delText></w:r></w:del><w:moveFrom "
    "w:id=\"2\"><w:r><w:t>Gone</w:t></w:r></w:moveFrom>" +
    run("New"));
const std::string given_twice = paragraph(
    "<w:r><mc:AlternateContent "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><mc:Choice "
    "Requires=\"wps\"><w:drawing><w:txbxContent>" +
    para("Box") + "</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent>" +
    para("Again") + "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r>" +
    run("text"));

struct naming_case {
    const char* what;
    std::string body;  // letters, each ending in a section break but the last
    part_naming naming;
    std::vector<std::string> names;
};

void PrintTo(const naming_case& c, std::ostream* out) { *out << c.what; }

class part_naming_test : public ::testing::TestWithParam<naming_case> {};

TEST_P(part_naming_test, names_each_part) {
    const naming_case& c = GetParam();
    temp_dir dir;
    test::write_docx(dir / "in.docx", c.body);
    const body_survey plan = survey_run(document::wordml_package::open(dir / "in.docx"),
                                        {.breaks = break_kind::section}, {}, {}, c.naming)
                                 .body;
    std::vector<std::string> names;
    for (const auto& part : plan.parts) names.push_back(part.file_name);
    EXPECT_EQ(names, c.names);
}

INSTANTIATE_TEST_SUITE_P(
    cases, part_naming_test,
    ::testing::Values(
        naming_case{"usual names read every character of the first paragraph",
                    toc + letter_end + drawing + letter_end + tabbed + letter_end + revised +
                        letter_end + given_twice,
                    {},
                    {"01_TOC_h_z_c_Table_Contents.docx", "02_3771900114300Aged.docx",
                     "03_7REFERENCES.docx", "04_OldGoneNew.docx", "05_BoxAgaintext.docx"}},
        naming_case{"visible names read what a reader shows",
                    toc + letter_end + drawing + letter_end + tabbed + letter_end + revised +
                        letter_end + given_twice + letter_end + broken,
                    {.visible = true},
                    {"01_Contents.docx", "02_Aged.docx", "03_7_REFERENCES.docx", "04_New.docx",
                     "05_Box_text.docx", "06_Dear_Ann.docx"}},
        naming_case{"hidden text is not shown, text that says it is not hidden is",
                    hidden + letter_end + hidden,
                    {.match = "[A-Z][a-z]+", .visible = true},
                    {"01_Shown.docx", "02_Shown.docx"}},
        naming_case{"a part with nothing shown takes its number",
                    revised + letter_end + paragraph("<w:r><w:instrText>PAGE</w:instrText></w:r>"),
                    {.visible = true},
                    {"01_New.docx", "02_Section_2.docx"}},
        naming_case{"names from a list, each cleaned and numbered",
                    para("Dear Ann") + letter_end + para("Dear Bob") + letter_end + para("Dear Cy"),
                    {.names = std::vector<std::string>{"Ann Smith", "../../etc/passwd", ""}},
                    {"01_Ann_Smith.docx", "02_etc_passwd.docx", "03_Section_3.docx"}},
        naming_case{"the first match in a part, across runs and in a table, names it",
                    para("Invoice") + paragraph(run("No. INV-") + run("0042")) + letter_end +
                        para("Invoice") + "<w:tbl><w:tr><w:tc>" + para("INV-0043") +
                        "</w:tc></w:tr></w:tbl>" + para("INV-9999") + letter_end +
                        para("No number here"),
                    {.match = "INV-[0-9]+"},
                    {"01_INV_0042.docx", "02_INV_0043.docx", "03_No_number_here.docx"}},
        naming_case{
            "a match is looked for only in what a reader shows",
            paragraph("<w:r><w:instrText>REF INV-1</w:instrText></w:r>") +
                paragraph("<w:del w:id=\"1\"><w:r><w:delText>INV-2</w:delText></w:r></w:del>" +
                          run("Plain")) +
                letter_end + para("INV-3"),
            {.match = "INV-[0-9]+"},
            {"01_REF_INV_1.docx", "02_INV_3.docx"}},
        naming_case{"without a match, a part keeps the visible name when asked",
                    toc + letter_end + para("Order 17"),
                    {.match = "Order [0-9]+", .visible = true},
                    {"01_Contents.docx", "02_Order_17.docx"}},
        naming_case{"a match of nothing but separators names nothing",
                    para("a - b") + letter_end + para("c"),
                    {.match = " - "},
                    {"01_a_b.docx", "02_c.docx"}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

TEST(part_naming, a_list_of_names_must_be_one_for_each_part) {
    const part_naming naming{.names = std::vector<std::string>{"a", "b"}};
    EXPECT_EQ(name_count_error(naming, 2), std::nullopt);
    EXPECT_EQ(name_count_error(naming, 3), "the names file has 2 names for 3 parts");
    EXPECT_EQ(name_count_error({.names = std::vector<std::string>{"a"}}, 2),
              "the names file has 1 name for 2 parts");
    EXPECT_EQ(name_count_error({}, 7), std::nullopt);
}

TEST(part_naming, a_pattern_ICU_cannot_read_is_told_with_where) {
    EXPECT_EQ(name_pattern_error("INV-\\d+"), std::nullopt);
    EXPECT_EQ(name_pattern_error("\\p{L}+"), std::nullopt);
    const auto why = name_pattern_error("INV-(\\d+");
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("not a regular expression"), std::string::npos) << *why;
}

}  // namespace
}  // namespace quirelane::engine
