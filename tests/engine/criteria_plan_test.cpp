// Where runs at laid out pages and at outline levels begin their parts, how --every groups the
// pieces of any criterion, and how parts are named from a list, a pattern or the text a reader
// shows; the style census counts the parts at every level without a run.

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

// Paragraph styles: "Kapitel" has outline level 1 through the style it is based on, whatever
// its name; "Heading2" is the built-in "heading 2" without an outline level of its own; "Plain"
// is based on "Kapitel" and says it is body text; "Tief" has outline level 3 of its own.
const std::string styles_part =
    std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles xmlns:w=\"") + test::w_ns +
    "\">"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "</w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Basis\"><w:name w:val=\"Basis\"/>"
    "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Kapitel\"><w:name w:val=\"Kapitel\"/>"
    "<w:basedOn w:val=\"Basis\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Plain\"><w:name w:val=\"Plain\"/>"
    "<w:basedOn w:val=\"Kapitel\"/><w:pPr><w:outlineLvl w:val=\"9\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Tief\"><w:name w:val=\"Tief\"/>"
    "<w:pPr><w:outlineLvl w:val=\"2\"/></w:pPr></w:style>"
    "</w:styles>";

void write_source(const std::filesystem::path& path, const std::string& body) {
    test::write_docx(path, body);
    test::replace_entry(path, "word/styles.xml", styles_part);
}

std::string run(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }

// A paragraph on which a word processor began a page after its text `before`.
std::string page_began_in(const std::string& before, const std::string& after) {
    return "<w:p>" + run(before) + "<w:r><w:lastRenderedPageBreak/><w:t>" + after +
           "</w:t></w:r></w:p>";
}

const std::string section_end =
    "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/></w:sectPr></w:pPr></w:p>";

// A cut_rule as a row gives it, with at most one style.
struct criterion {
    const char* style = nullptr;
    std::optional<break_kind> breaks = std::nullopt;
    bool starts_go_with_cut = false;
    int outline_level = document::lowest_outline_level;
    std::size_t every = 1;

    cut_rule rule() const {
        cut_rule r{.breaks = breaks,
                   .starts_go_with_cut = starts_go_with_cut,
                   .outline_level = outline_level,
                   .every = every};
        if (style) r.style_ids.insert(style);
        return r;
    }
};

struct criterion_case {
    const char* what;
    criterion rule;
    std::string body;
    std::vector<std::size_t> starts;
    std::vector<std::string> names;
};

void PrintTo(const criterion_case& c, std::ostream* out) { *out << c.what; }

class criterion_plan_test : public ::testing::TestWithParam<criterion_case> {};

TEST_P(criterion_plan_test, begins_and_names_each_part) {
    const criterion_case& c = GetParam();
    temp_dir dir;
    write_source(dir / "in.docx", c.body);
    const body_survey plan =
        survey_run(document::wordml_package::open(dir / "in.docx"), c.rule.rule(), {}).body;
    const planned_parts got = planned(plan);
    EXPECT_EQ(got.starts, c.starts);
    EXPECT_EQ(got.names, c.names);
    // The count the window shows beside an entry for headings, read without a run.
    if (c.rule.breaks == break_kind::outline_level && c.rule.every == 1) {
        EXPECT_EQ(
            document::read_style_census(dir / "in.docx").headings_to(c.rule.outline_level).parts,
            plan.parts.size());
    }
}

// Headings of every kind: a style's level through w:basedOn, a built-in heading name, a
// paragraph's own level (which wins over its style's, body text included), a style that says
// it is body text, a level of its own; a heading in a table never cuts, nor does a style the
// document lacks (the default style's, which has none).
const std::string headings =
    para("Intro") + para("Eins", "Kapitel") + para("Abschnitt", "Heading2") + para("text") +
    para_with("<w:outlineLvl w:val=\"0\"/>", "Own level") +
    para_with("<w:pStyle w:val=\"Kapitel\"/><w:outlineLvl w:val=\"9\"/>", "Own body text") +
    para("Plain text", "Plain") + para("Tiefer", "Tief") + in_table(para("Cell", "Kapitel")) +
    para("Missing style", "Missing") + para_with("<w:outlineLvl w:val=\"12\"/>", "Bad level");

INSTANTIATE_TEST_SUITE_P(
    cases, criterion_plan_test,
    ::testing::Values(
        criterion_case{"level 1 cuts at a style based on one of level 1 and at an own level",
                       {.breaks = break_kind::outline_level, .outline_level = 1},
                       headings,
                       {0, 1, 4},
                       {"01_Intro.docx", "02_Eins.docx", "03_Own_level.docx"}},
        criterion_case{"levels 1 to 2 add the built-in heading 2",
                       {.breaks = break_kind::outline_level, .outline_level = 2},
                       headings,
                       {0, 1, 2, 4},
                       {"01_Intro.docx", "02_Eins.docx", "03_Abschnitt.docx", "04_Own_level.docx"}},
        criterion_case{"levels 1 to 3 add a style of its own level 3",
                       {.breaks = break_kind::outline_level, .outline_level = 3},
                       headings,
                       {0, 1, 2, 4, 7},
                       {"01_Intro.docx", "02_Eins.docx", "03_Abschnitt.docx", "04_Own_level.docx",
                        "05_Tiefer.docx"}},
        criterion_case{"a heading first makes no empty part",
                       {.breaks = break_kind::outline_level, .outline_level = 1},
                       para("Eins", "Kapitel") + para("text") + para("Zwei", "Kapitel"),
                       {0, 2},
                       {"01_Eins.docx", "02_Zwei.docx"}},
        criterion_case{"a page begun inside a paragraph or a table row begins the part there",
                       {.breaks = break_kind::laid_out_page},
                       para("One") + page_began_in("end of one", "Two") + para("more") +
                           in_table(page_began_in("cell", "Three")) + para("after"),
                       {0, 1, 3},
                       {"01_One.docx", "02_end_of_oneTwo.docx", "03_after.docx"}},
        criterion_case{
            "a page break of its own begins a page as at page-break",
            {.breaks = break_kind::laid_out_page},
            para("One") + page_began_in("", "Two") + para_with("<w:pageBreakBefore/>", "Three"),
            {0, 1, 2},
            {"01_One.docx", "02_Two.docx", "03_Three.docx"}},
        criterion_case{"a page begun in a text box is no page of the body",
                       {.breaks = break_kind::laid_out_page},
                       para("One") + page_began_in("x", "Two") +
                           "<w:p><w:r><w:pict><w:txbxContent>" + page_began_in("a", "b") +
                           "</w:txbxContent></w:pict></w:r></w:p>",
                       {0, 1},
                       {"01_One.docx", "02_xTwo.docx"}},
        criterion_case{"every 2 chapters, the piece before the first counting as one",
                       {.style = "Kapitel", .every = 2},
                       para("Intro") + para("K1", "Kapitel") + para("t") + para("K2", "Kapitel") +
                           para("K3", "Kapitel") + para("t") + para("K4", "Kapitel"),
                       {0, 3, 6},
                       {"01_Intro.docx", "02_K2.docx", "03_K4.docx"}},
        criterion_case{"every 3 chapters",
                       {.style = "Kapitel", .every = 3},
                       para("Intro") + para("K1", "Kapitel") + para("t") + para("K2", "Kapitel") +
                           para("K3", "Kapitel") + para("t") + para("K4", "Kapitel"),
                       {0, 4},
                       {"01_Intro.docx", "02_K3.docx"}},
        criterion_case{"every 2 letters of a mail merge",
                       {.breaks = break_kind::section, .every = 2},
                       para("Dear A") + section_end + para("Dear B") + section_end +
                           para("Dear C") + section_end + para("Dear D") + section_end +
                           para("Dear E"),
                       {0, 4, 8},
                       {"01_Dear_A.docx", "02_Dear_C.docx", "03_Dear_E.docx"}},
        criterion_case{"every 2 pages",
                       {.breaks = break_kind::laid_out_page, .every = 2},
                       para("P1") + page_began_in("", "P2") + page_began_in("", "P3") +
                           page_began_in("", "P4") + page_began_in("", "P5"),
                       {0, 2, 4},
                       {"01_P1.docx", "02_P3.docx", "03_P5.docx"}},
        criterion_case{"every 2 headings, a bookmark before one going with it",
                       {.breaks = break_kind::outline_level,
                        .starts_go_with_cut = true,
                        .outline_level = 1,
                        .every = 2},
                       para("Intro") + para("K1", "Kapitel") +
                           "<w:bookmarkStart w:id=\"1\" w:name=\"b\"/>" + para("K2", "Kapitel") +
                           "<w:bookmarkEnd w:id=\"1\"/>" + para("K3", "Kapitel"),
                       {0, 2},
                       {"01_Intro.docx", "02_K2.docx"}},
        criterion_case{"every 1 is the split itself",
                       {.style = "Kapitel", .every = 1},
                       para("K1", "Kapitel") + para("K2", "Kapitel"),
                       {0, 1},
                       {"01_K1.docx", "02_K2.docx"}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

TEST(criterion_plan, counts_the_page_starts_the_word_processor_recorded) {
    temp_dir dir;
    // A page break of its own is no record of a layout; a page begun in a text box neither.
    write_source(dir / "in.docx", para("One") + para_with("<w:pageBreakBefore/>", "Two") +
                                      "<w:p><w:r><w:pict><w:txbxContent>" +
                                      page_began_in("a", "b") +
                                      "</w:txbxContent></w:pict></w:r></w:p>");
    const auto unrecorded = survey_run(document::wordml_package::open(dir / "in.docx"),
                                       {.breaks = break_kind::laid_out_page}, {})
                                .body;
    EXPECT_EQ(unrecorded.cuts, 0u);
    write_source(dir / "in.docx", para("One") + page_began_in("", "Two") +
                                      in_table(page_began_in("a", "b") + page_began_in("c", "d")));
    EXPECT_EQ(survey_run(document::wordml_package::open(dir / "in.docx"),
                         {.breaks = break_kind::laid_out_page}, {})
                  .body.cuts,
              2u);
}

TEST(criterion_plan, the_census_counts_the_headings_of_each_level) {
    temp_dir dir;
    write_source(dir / "in.docx", headings);
    const auto census = document::read_style_census(dir / "in.docx");
    const std::vector<std::size_t> expected = {2, 3, 4, 4, 4, 4, 4, 4, 4};
    for (int level = 1; level <= document::lowest_outline_level; ++level) {
        EXPECT_EQ(census.headings_to(level).breaks, expected[level - 1]) << level;
    }
    // A style cut does not look at levels: the paragraph that is body text of its own is cut
    // at as a "Kapitel".
    EXPECT_EQ(census.parts_at("Kapitel"), 3u);
}

// Documents Word laid out: the thesis records 117 page starts, each in an element of its own, so
// a run at pages writes 118 parts and one at two pages a part 59; Google Docs records none.
TEST(criterion_plan, splits_documents_word_laid_out_at_their_pages) {
    const auto thesis = test::corpus_dir / "word2010_german_thesis_182_footnotes.docx";
    if (!std::filesystem::exists(thesis)) GTEST_SKIP() << "the shared corpus is not beside";
    const auto pages = [](const std::filesystem::path& path, std::size_t every) {
        return survey_run(document::wordml_package::open(path),
                          {.breaks = break_kind::laid_out_page, .every = every}, {})
            .body;
    };
    const body_survey each = pages(thesis, 1);
    EXPECT_EQ(each.cuts, 117u);
    EXPECT_EQ(each.parts.size(), 118u);
    EXPECT_EQ(pages(thesis, 2).parts.size(), 59u);
    EXPECT_EQ(pages(test::corpus_dir / "googledocs_2017_essay_headings.docx", 1).cuts, 0u);
}

}  // namespace
}  // namespace quirelane::engine
