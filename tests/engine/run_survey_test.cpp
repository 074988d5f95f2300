// The plan of a run: where its parts begin and what they are called, read in one pass that
// keeps no element of the body.

#include "engine/run_survey.h"

#include <gtest/gtest.h>

#include <optional>

#include "document/wordml/style_list.h"
#include "document/wordml/styles.h"
#include "support/case_names.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

using test::para;
using test::temp_dir;

const std::vector<std::pair<std::string, std::string>> styles = {{"Normal", "Normal"},
                                                                 {"Heading1", "heading 1"}};

body_survey survey_of(const std::string& body, const cut_rule& rule = {.style_ids = {"Heading1"}}) {
    temp_dir dir;
    test::write_docx(dir / "in.docx", body, styles);
    return survey_run(document::wordml_package::open(dir / "in.docx"), rule, {}).body;
}

std::vector<std::string> names_of(const body_survey& plan) {
    std::vector<std::string> names;
    for (const auto& part : plan.parts) names.push_back(part.file_name);
    return names;
}

std::vector<std::size_t> starts_of(const body_survey& plan) {
    std::vector<std::size_t> starts;
    for (const auto& part : plan.parts) starts.push_back(part.first_element);
    return starts;
}

// A run of text in many pieces of markup, as word processors write a long paragraph.
std::string runs_of(const std::string& word, int count) {
    std::string runs;
    for (int i = 0; i < count; ++i)
        runs += "<w:r><w:t xml:space=\"preserve\">" + word + "</w:t></w:r>";
    return runs;
}

struct naming_case {
    const char* what;
    std::string body;
    std::vector<std::size_t> starts;
    std::vector<std::string> names;
};

void PrintTo(const naming_case& c, std::ostream* out) { *out << c.what; }

class plan_naming_test : public ::testing::TestWithParam<naming_case> {};

TEST_P(plan_naming_test, begins_and_names_each_part) {
    const body_survey plan = survey_of(GetParam().body);
    EXPECT_EQ(starts_of(plan), GetParam().starts);
    EXPECT_EQ(names_of(plan), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    cases, plan_naming_test,
    ::testing::Values(
        naming_case{"each part is named by its own first paragraph with text",
                    para("Intro") + para("intro text") + para(" ", "Heading1") + para("") +
                        para("First") + para("more") + para("Second", "Heading1"),
                    {0, 2, 6},
                    {"01_Intro.docx", "02_First.docx", "03_Second.docx"}},
        naming_case{"all character data counts: field codes and deleted text too, tables not",
                    "<w:tbl><w:tr><w:tc>" + para("Table text") + "</w:tc></w:tr></w:tbl>" +
                        para(" ") +
                        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>"
                        " SEQ x </w:instrText></w:r><w:del w:id=\"1\" w:author=\"a\"><w:r>"
                        "<w:delText>Old </w:delText></w:r></w:del><w:r><w:t>New</w:t></w:r></w:p>",
                    {0},
                    {"01_SEQ_x_Old_New.docx"}},
        naming_case{"a part without text is named from its number",
                    "<w:tbl><w:tr><w:tc>" + para("Table text") + "</w:tc></w:tr></w:tbl>" +
                        para(" ") + para("", "Heading1") + para("\u00a0"),
                    {0, 2},
                    {"01_Section_1.docx", "02_Section_2.docx"}},
        naming_case{"a cut found in a text box after the paragraph's own text names the part "
                    "from all of it",
                    para("Before") +
                        "<w:p><w:r><w:t>Outer</w:t></w:r><w:r><w:pict><w:txbxContent>" +
                        para("Boxed", "Heading1") + "</w:txbxContent></w:pict></w:r></w:p>",
                    {0, 1},
                    {"01_Before.docx", "02_OuterBoxed.docx"}},
        naming_case{"a long paragraph before its cut is found is named in full",
                    para("Before") + "<w:p><w:r><w:t>" + std::string(100000, 'x') +
                        " tail</w:t></w:r>" + "<w:r><w:pict><w:txbxContent>" +
                        para("Boxed", "Heading1") + "</w:txbxContent></w:pict></w:r></w:p>",
                    {0, 1},
                    {"01_Before.docx", "02_" + std::string(40, 'x') + ".docx"}},
        naming_case{"a heading of many runs repeating one word is named from its words",
                    "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + runs_of("Loop ", 3000) +
                        "<w:r><w:t>end</w:t></w:r></w:p>",
                    {0},
                    {"01_Loop_end.docx"}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

// Where the parts of a run that keeps range starts with the cut after them begin, and what
// they are called; the same body split without that, as the default run splits it.
struct marker_case {
    const char* what;
    std::string body;
    std::optional<document::break_kind> breaks;
    std::vector<std::size_t> starts;
    std::vector<std::string> names;
    std::vector<std::size_t> default_starts;
};

void PrintTo(const marker_case& c, std::ostream* out) { *out << c.what; }

class plan_marker_test : public ::testing::TestWithParam<marker_case> {};

TEST_P(plan_marker_test, range_starts_go_with_the_cut_after_them_and_make_no_part_alone) {
    const marker_case& c = GetParam();
    const body_survey plan = survey_of(
        c.body, {.style_ids = {"Heading1"}, .breaks = c.breaks, .starts_go_with_cut = true});
    EXPECT_EQ(starts_of(plan), c.starts);
    EXPECT_EQ(names_of(plan), c.names);
    EXPECT_EQ(starts_of(survey_of(c.body, {.style_ids = {"Heading1"}, .breaks = c.breaks})),
              c.default_starts);
}

const std::string bookmark_start = "<w:bookmarkStart w:id=\"0\" w:name=\"_Toc0\"/>";
const std::string page_break_before =
    "<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:t>Paged</w:t></w:r></w:p>";

INSTANTIATE_TEST_SUITE_P(
    cases, plan_marker_test,
    ::testing::Values(
        marker_case{"a bookmark's start before the first heading goes with it",
                    bookmark_start + para("A", "Heading1") + para("a") + para("B", "Heading1"),
                    std::nullopt,
                    {0, 3},
                    {"01_A.docx", "02_B.docx"},
                    {0, 1, 3}},
        marker_case{"starts of every kind before the first heading go with it",
                    bookmark_start +
                        "<w:permStart w:id=\"1\"/><w:commentRangeStart w:id=\"2\"/>"
                        "<w:moveFromRangeStart w:id=\"3\" w:name=\"m\"/>"
                        "<w:customXmlInsRangeStart w:id=\"4\"/>" +
                        para("A", "Heading1") + para("B", "Heading1"),
                    std::nullopt,
                    {0, 6},
                    {"01_A.docx", "02_B.docx"},
                    {0, 5, 6}},
        marker_case{"ends alone before the first heading make no part",
                    "<w:bookmarkEnd w:id=\"9\"/>" + bookmark_start + para("A", "Heading1"),
                    std::nullopt,
                    {0},
                    {"01_A.docx"},
                    {0, 2}},
        marker_case{"a move's start before a later heading goes with it",
                    para("A", "Heading1") + para("a") +
                        "<w:moveToRangeStart w:id=\"3\" w:name=\"m\"/>" + para("B", "Heading1"),
                    std::nullopt,
                    {0, 2},
                    {"01_A.docx", "02_B.docx"},
                    {0, 3}},
        marker_case{"a start after content before the first heading stays a part with it",
                    para("Intro") + bookmark_start + para("A", "Heading1"),
                    std::nullopt,
                    {0, 1},
                    {"01_Intro.docx", "02_A.docx"},
                    {0, 2}},
        marker_case{"a bookmark's start before the first page break goes with it",
                    bookmark_start + page_break_before + para("p") + page_break_before,
                    document::break_kind::page,
                    {0, 3},
                    {"01_Paged.docx", "02_Paged.docx"},
                    {0, 1, 3}},
        marker_case{"a bookmark's end after a section break stays with the section",
                    "<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>One</w:t></w:r></w:p>"
                    "<w:bookmarkEnd w:id=\"0\"/><w:commentRangeEnd w:id=\"1\"/>" +
                        para("Two") + "<w:sectPr/>",
                    document::break_kind::section,
                    {0, 3},
                    {"01_One.docx", "02_Two.docx"},
                    {0, 1}},
        marker_case{"a bookmark's end after a blank page stays with the page",
                    para("One") + "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" +
                        "<w:bookmarkEnd w:id=\"0\"/>" + para("Two"),
                    document::break_kind::page,
                    {0, 3},
                    {"01_One.docx", "02_Two.docx"},
                    {0, 2}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

TEST(run_survey, counts_every_element_and_keeps_the_bodys_own_section_properties_continuous) {
    const body_survey plan =
        survey_of(para("A", "Heading1") + "<w:tbl/>" + para("B", "Heading1") + "<w:sectPr/>");
    EXPECT_EQ(plan.total, 4u);
    EXPECT_EQ(plan.body_section_properties,
              (std::vector<std::string>{"<w:sectPr><w:type w:val=\"continuous\"/></w:sectPr>"}));
}

// The style list the plan reads, by which a run refuses a style it was given by name, is the
// list the census reads and the window shows: the styles that paragraphs standing in the body
// name in their own properties, whatever else names a style below them.
struct listed_case {
    const char* what;
    std::string body;
    std::vector<std::string> names;
};

void PrintTo(const listed_case& c, std::ostream* out) { *out << c.what; }

class plan_style_list_test : public ::testing::TestWithParam<listed_case> {};

TEST_P(plan_style_list_test, is_the_census_list) {
    temp_dir dir;
    test::write_docx(dir / "in.docx", GetParam().body,
                     {{"Normal", "Normal"}, {"Heading1", "heading 1"}, {"Boxed", "Boxed"}});
    const run_survey plan = survey_run(document::wordml_package::open(dir / "in.docx"),
                                       {.style_ids = {"Heading1"}}, {});
    const auto listed =
        document::style_list_names(plan.document.styles(), plan.body.listed_style_ids);
    EXPECT_EQ(listed, GetParam().names);
    EXPECT_EQ(listed, document::read_style_census(dir / "in.docx").names);
}

const std::string text_box =
    "<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox>"
    "<w:txbxContent><w:p><w:pPr><w:pStyle w:val=\"Boxed\"/></w:pPr><w:r><w:t>In the box</w:t>"
    "</w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>";

INSTANTIATE_TEST_SUITE_P(
    cases, plan_style_list_test,
    ::testing::Values(
        listed_case{"own styles, each once",
                    para("A", "Heading1") + para("B") + para("C", "Heading1"),
                    {"Heading 1", "Normal"}},
        listed_case{"a style only a text box's paragraph has is not listed",
                    para("A", "Heading1") + "<w:p>" + text_box + "</w:p>",
                    {"Heading 1", "Normal"}},
        listed_case{"a text box in a paragraph of its own style",
                    "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + text_box + "</w:p>",
                    {"Heading 1"}},
        listed_case{
            "a paragraph in a table is not listed",
            para("A") + "<w:tbl><w:tr><w:tc>" + para("B", "Heading1") + "</w:tc></w:tr></w:tbl>",
            {"Normal"}},
        listed_case{"a recorded change's former style is not listed",
                    "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:pPrChange><w:pPr>"
                    "<w:pStyle w:val=\"Boxed\"/></w:pPr></w:pPrChange></w:pPr></w:p>",
                    {"Heading 1"}},
        listed_case{"a reference without a value and one to an unknown style",
                    "<w:p><w:pPr><w:pStyle/></w:pPr></w:p><w:p><w:pPr><w:pStyle "
                    "w:val=\"Missing\"/></w:pPr></w:p>",
                    {"Normal"}},
        listed_case{"the last of two references in the paragraph's own properties",
                    "<w:p><w:pPr><w:pStyle w:val=\"Boxed\"/><w:pStyle w:val=\"Heading1\"/>"
                    "</w:pPr></w:p>",
                    {"Heading 1"}},
        listed_case{"a style reference in a run is not the paragraph's",
                    "<w:p><w:r><w:rPr><w:pStyle w:val=\"Boxed\"/></w:rPr></w:r></w:p>",
                    {"Normal"}},
        listed_case{"no paragraphs", "<w:tbl/><w:sectPr/>", {}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

}  // namespace
}  // namespace quirelane::engine
