// Where runs at section breaks and at page breaks begin their parts and what they call them; the
// style census counts the same parts without a run.

#include <gtest/gtest.h>

#include "document/wordml/style_list.h"
#include "engine/run_survey.h"
#include "planned_parts.h"
#include "support/case_names.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

using document::break_kind;
using test::in_table;
using test::para;
using test::para_with;
using test::temp_dir;

// A chain of `depth` paragraph styles "Deep1" to "Deep<depth>", each based on the one before,
// the first on "Base".
std::string deep_chain(int depth) {
    std::string styles;
    for (int i = 1; i <= depth; ++i) {
        const std::string id = "Deep" + std::to_string(i);
        const std::string base = i == 1 ? "Base" : "Deep" + std::to_string(i - 1);
        styles += "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\"><w:name w:val=\"" + id +
                  "\"/><w:basedOn w:val=\"" + base + "\"/></w:style>";
    }
    return styles;
}

// Paragraph styles: "Chapter" starts a page through the style it is based on, "Plain" is based
// on it and says it does not; "Deep40" starts one through a chain of forty styles; "LoopC" and
// "LoopD" are based on each other, and "LoopD" starts a page.
const std::string styles_part =
    std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles xmlns:w=\"") + test::w_ns +
    "\">"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "</w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:name w:val=\"Base\"/>"
    "<w:pPr><w:pageBreakBefore/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Chapter\"><w:name w:val=\"Chapter\"/>"
    "<w:basedOn w:val=\"Base\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Plain\"><w:name w:val=\"Plain\"/>"
    "<w:basedOn w:val=\"Chapter\"/><w:pPr><w:pageBreakBefore w:val=\"false\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"LoopA\"><w:name w:val=\"Loop A\"/>"
    "<w:basedOn w:val=\"LoopB\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"LoopB\"><w:name w:val=\"Loop B\"/>"
    "<w:basedOn w:val=\"LoopA\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"LoopC\"><w:name w:val=\"Loop C\"/>"
    "<w:basedOn w:val=\"LoopD\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"LoopD\"><w:name w:val=\"Loop D\"/>"
    "<w:basedOn w:val=\"LoopC\"/><w:pPr><w:pageBreakBefore/></w:pPr></w:style>" +
    deep_chain(40) + "</w:styles>";

void write_source(const std::filesystem::path& path, const std::string& body) {
    test::write_docx(path, body);
    test::replace_entry(path, "word/styles.xml", styles_part);
}

// A paragraph that ends a section (a next-page break, as a mail merge writes each letter's end).
std::string section_end(const std::string& text) {
    return para_with("<w:sectPr><w:type w:val=\"nextPage\"/></w:sectPr>", text);
}

std::string page_break_before(const std::string& text) {
    return para_with("<w:pageBreakBefore/>", text);
}

// A paragraph whose first run begins with a page break.
std::string page_break_run(const std::string& text) {
    return "<w:p><w:r><w:rPr><w:b/></w:rPr><w:lastRenderedPageBreak/><w:br w:type=\"page\"/>"
           "<w:t>" +
           text + "</w:t></w:r></w:p>";
}

const std::string only_page_break = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
const std::string body_section = "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";

struct break_case {
    const char* what;
    break_kind kind;
    std::string body;
    std::vector<std::size_t> starts;
    std::vector<std::string> names;
};

void PrintTo(const break_case& c, std::ostream* out) { *out << c.what; }

class break_survey_test : public ::testing::TestWithParam<break_case> {};

TEST_P(break_survey_test, begins_names_and_counts_each_part) {
    const break_case& c = GetParam();
    temp_dir dir;
    write_source(dir / "in.docx", c.body);
    const body_survey plan =
        survey_run(document::wordml_package::open(dir / "in.docx"), {.breaks = c.kind}, {}).body;
    const planned_parts got = planned(plan);
    EXPECT_EQ(got.starts, c.starts);
    EXPECT_EQ(got.names, c.names);
    // The count the window shows beside the entry, read without a run.
    EXPECT_EQ(document::read_style_census(dir / "in.docx").parts_at(c.kind), plan.parts.size());
}

INSTANTIATE_TEST_SUITE_P(
    cases, break_survey_test,
    ::testing::Values(
        break_case{"three merged letters, each ending in a section break but the last",
                   break_kind::section,
                   para("Dear Ann") + para("text") + section_end("Yours") + para("Dear Bob") +
                       section_end("Yours") + para("Dear Cy") + para("Yours") + body_section,
                   {0, 3, 5},
                   {"01_Dear_Ann.docx", "02_Dear_Bob.docx", "03_Dear_Cy.docx"}},
        break_case{"a section break in the last paragraph leaves nothing but the body's "
                   "section properties after it: no part of its own",
                   break_kind::section,
                   para("One") + section_end("Two") + body_section,
                   {0},
                   {"01_One.docx"}},
        break_case{"a section break in a table cell or in a recorded change cuts nowhere",
                   break_kind::section,
                   para("One") + in_table(section_end("Cell")) +
                       para_with("<w:pPrChange w:id=\"1\" w:author=\"a\"><w:pPr><w:sectPr/>"
                                 "</w:pPr></w:pPrChange>",
                                 "Changed") +
                       para("Two") + body_section,
                   {0},
                   {"01_One.docx"}},
        break_case{"a part after a section break is named by its first paragraph with text",
                   break_kind::section,
                   section_end("One") + para("") + para("Two"),
                   {0, 1},
                   {"01_One.docx", "02_Two.docx"}},
        break_case{"a page break before a paragraph, its own or through its style's base",
                   break_kind::page,
                   para("Intro") + page_break_before("First") + para("text") +
                       para("Second", "Chapter") + para("Not a page", "Plain") +
                       para("Third", "Base"),
                   {0, 1, 3, 5},
                   {"01_Intro.docx", "02_First.docx", "03_Second.docx", "04_Third.docx"}},
        break_case{"a w:basedOn chain is followed however long, and through a loop to the "
                   "style that says",
                   break_kind::page,
                   para("Intro") + para("Deep", "Deep40") + para("Looped", "LoopC"),
                   {0, 1, 2},
                   {"01_Intro.docx", "02_Deep.docx", "03_Looped.docx"}},
        break_case{"a paragraph's own page break turned off outweighs its style's",
                   break_kind::page,
                   para("Intro") +
                       para_with("<w:pStyle w:val=\"Chapter\"/><w:pageBreakBefore w:val=\"0\"/>",
                                 "Same page") +
                       para("Looped", "LoopA"),
                   {0},
                   {"01_Intro.docx"}},
        break_case{"a page break as the first content of the first run begins a part",
                   break_kind::page,
                   para("Intro") + page_break_run("Two"),
                   {0, 1},
                   {"01_Intro.docx", "02_Two.docx"}},
        break_case{"an empty w:t is no content: a page break after it, in its run or the "
                   "next, begins a part",
                   break_kind::page,
                   para("Intro") +
                       "<w:p><w:r><w:t></w:t></w:r><w:r><w:br w:type=\"page\"/>"
                       "<w:t>Two</w:t></w:r></w:p>" +
                       "<w:p><w:r><w:t/><w:t xml:space=\"preserve\"></w:t>"
                       "<w:br w:type=\"page\"/><w:t>Three</w:t></w:r></w:p>",
                   {0, 1, 2},
                   {"01_Intro.docx", "02_Two.docx", "03_Three.docx"}},
        break_case{"a page break after a space cuts nowhere",
                   break_kind::page,
                   para("Intro") +
                       "<w:p><w:r><w:t xml:space=\"preserve\"> </w:t><w:br w:type=\"page\"/>"
                       "<w:t>Same part</w:t></w:r></w:p>",
                   {0},
                   {"01_Intro.docx"}},
        break_case{"a page break after text, or in a table cell, cuts nowhere",
                   break_kind::page,
                   para("Intro") + "<w:p><w:r><w:t>Text</w:t><w:br w:type=\"page\"/></w:r></w:p>" +
                       in_table(page_break_run("Cell")) +
                       "<w:p><w:r><w:br/><w:t>Line</w:t></w:r></w:p>",
                   {0},
                   {"01_Intro.docx"}},
        break_case{"a paragraph holding only a page break ends the part it is in",
                   break_kind::page,
                   para("Intro") + only_page_break + para("Next") + only_page_break +
                       page_break_before("Last"),
                   {0, 2, 4},
                   {"01_Intro.docx", "02_Next.docx", "03_Last.docx"}},
        break_case{"a blank page's end as a part's first element stays with what follows",
                   break_kind::page,
                   only_page_break + para("One") + only_page_break + only_page_break + para("Two"),
                   {0, 3},
                   {"01_One.docx", "02_Two.docx"}},
        break_case{"a break at the first element or before the body's section properties "
                   "makes no empty part",
                   break_kind::page,
                   page_break_before("One") + para("x") + only_page_break + body_section,
                   {0},
                   {"01_One.docx"}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

// A w:pageBreakBefore's w:val, read as an on/off value: only "true", "on" and "1" (or no value)
// say on; every other value says off, as word processors read it, on the paragraph and on its
// style alike.
struct on_off_case {
    const char* what;
    std::optional<std::string> value;  // absent: no w:val
    bool breaks;
};

void PrintTo(const on_off_case& c, std::ostream* out) { *out << c.what; }

class page_break_value_test : public ::testing::TestWithParam<on_off_case> {};

std::string page_break_before_valued(const std::optional<std::string>& value) {
    return value ? "<w:pageBreakBefore w:val=\"" + *value + "\"/>" : "<w:pageBreakBefore/>";
}

TEST_P(page_break_value_test, is_read_as_the_on_off_type_says) {
    const on_off_case& c = GetParam();
    temp_dir dir;
    const std::string property = page_break_before_valued(c.value);
    // On the paragraph itself; on the paragraph of a style "Base" starts on a new page, where
    // it outweighs the style's; and on a style of its own.
    const std::string styles =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles xmlns:w=\"") + test::w_ns +
        "\"><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
        "<w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:name w:val=\"Base\"/>"
        "<w:pPr><w:pageBreakBefore/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Valued\"><w:name w:val=\"Valued\"/>"
        "<w:pPr>" +
        property + "</w:pPr></w:style></w:styles>";
    test::write_docx(dir / "in.docx",
                     para("Intro") + para_with(property, "Own") +
                         para_with("<w:pStyle w:val=\"Base\"/>" + property, "Over base") +
                         para("Styled", "Valued"));
    auto entries = test::read_zip(dir / "in.docx");
    for (auto& [name, bytes] : entries) {
        if (name == "word/styles.xml") bytes = styles;
    }
    test::write_zip(dir / "in.docx", entries);
    const body_survey plan = survey_run(document::wordml_package::open(dir / "in.docx"),
                                        {.breaks = break_kind::page}, {})
                                 .body;
    std::vector<std::size_t> starts;
    for (const auto& part : plan.parts) starts.push_back(part.first_element);
    const std::vector<std::size_t> expected =
        c.breaks ? std::vector<std::size_t>{0, 1, 2, 3} : std::vector<std::size_t>{0};
    EXPECT_EQ(starts, expected);
    EXPECT_EQ(document::read_style_census(dir / "in.docx").parts_at(break_kind::page),
              plan.parts.size());
}

INSTANTIATE_TEST_SUITE_P(
    values, page_break_value_test,
    ::testing::Values(on_off_case{"no value", std::nullopt, true},
                      on_off_case{"true", "true", true}, on_off_case{"on", "on", true},
                      on_off_case{"1", "1", true}, on_off_case{"false", "false", false},
                      on_off_case{"off", "off", false}, on_off_case{"0", "0", false},
                      on_off_case{"yes", "yes", false}, on_off_case{"TRUE", "TRUE", false},
                      on_off_case{"2", "2", false}, on_off_case{"empty", "", false},
                      on_off_case{"t", "t", false}, on_off_case{"minus 1", "-1", false}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

TEST(break_plan, counts_the_paragraphs_that_break) {
    temp_dir dir;
    write_source(dir / "in.docx", page_break_before("One") + section_end("x") + only_page_break +
                                      para("y") + section_end("z"));
    const auto census = document::read_style_census(dir / "in.docx");
    EXPECT_EQ(census.section_breaks.breaks, 2u);
    EXPECT_EQ(census.page_breaks.breaks, 2u);
    EXPECT_EQ(survey_run(document::wordml_package::open(dir / "in.docx"),
                         {.breaks = break_kind::section}, {})
                  .body.cuts,
              2u);
}

TEST(style_plan, cuts_before_a_paragraph_of_any_of_its_styles) {
    temp_dir dir;
    write_source(dir / "in.docx", para("Intro") + para("One", "Chapter") + para("text") +
                                      para("Appendix", "Plain") + para("Two", "Chapter"));
    const body_survey plan = survey_run(document::wordml_package::open(dir / "in.docx"),
                                        {.style_ids = {"Chapter", "Plain"}}, {})
                                 .body;
    std::vector<std::size_t> starts;
    for (const auto& part : plan.parts) starts.push_back(part.first_element);
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 1, 3, 4}));
    EXPECT_EQ(plan.cuts, 3u);
}

}  // namespace
}  // namespace quirelane::engine
