#include "document/wordml/style_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>

#include "engine/split_run.h"
#include "support/test_package.h"

namespace quirelane::document {
namespace {

using test::para;
using test::temp_dir;

// Pairs of style id and style name. Paragraphs refer to the id, while the lists report the name;
// heading 1 is reported as Heading 1.
const std::vector<std::pair<std::string, std::string>> styles = {
    {"Normal", "Normal"}, {"Heading1", "heading 1"}, {"Title", "Title"}};

std::vector<std::string> list_for(
    const std::string& body, const std::vector<std::pair<std::string, std::string>>& s = styles,
    const test::zip_entries& extra = {}) {
    temp_dir dir;
    test::write_docx(dir / "in.docx", body, s, extra);
    return read_style_list(dir / "in.docx");
}

// The body uses Title, Normal and then Heading1 three times. The result has three names, in sorted
// order and not in order of appearance.
TEST(read_style_list, lists_each_used_name_once_in_code_point_order) {
    EXPECT_EQ(list_for(para("t", "Title") + para("a", "Normal") + para("h", "Heading1") +
                       para("h2", "Heading1") + para("h3", "Heading1")),
              (std::vector<std::string>{"Heading 1", "Normal", "Title"}));
}

// One paragraph has no reference and the other names an id that no style defines. Both count as
// Normal, which is listed once.
TEST(read_style_list, unstyled_and_unknown_references_report_the_default_style) {
    EXPECT_EQ(list_for(para("plain") + para("x", "Missing")), (std::vector<std::string>{"Normal"}));
}

// Strong is defined, but as a character style, so a paragraph that refers to it is treated as if
// the reference were unknown.
TEST(read_style_list, a_character_style_reference_reports_the_default_style) {
    const std::string styles_xml =
        std::string("<w:styles xmlns:w=\"") + test::w_ns +
        "\"><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
        "<w:name w:val=\"Normal\"/></w:style><w:style w:type=\"character\" w:styleId=\"Strong\">"
        "<w:name w:val=\"Strong\"/></w:style></w:styles>";
    temp_dir dir;
    test::write_docx(dir / "in.docx", para("x", "Strong"), {});
    // Replace the styles part with one holding a character style.
    auto entries = test::read_zip(dir / "in.docx");
    for (auto& [name, bytes] : entries) {
        // The other entries are written back with the bytes they were read with.
        if (name == "word/styles.xml") bytes = styles_xml;
    }
    test::write_zip(dir / "in.docx", entries);
    EXPECT_EQ(read_style_list(dir / "in.docx"), (std::vector<std::string>{"Normal"}));
}

// A styles part that marks several paragraph styles default: the last of them is the document's
// default paragraph style, whatever their order.
TEST(read_style_list, the_last_paragraph_style_marked_default_is_the_default) {
    const auto style = [](const char* id, const char* name, bool is_default) {
        return std::string("<w:style w:type=\"paragraph\"") +
               (is_default ? " w:default=\"1\"" : "") + " w:styleId=\"" + id +
               "\"><w:name w:val=\"" + name + "\"/></w:style>";
    };
    const std::string normal = style("Normal", "Normal", true);
    const std::string body_text = style("BodyText", "Body Text", true);
    const std::string plain = style("Plain", "Plain", false);
    // A character style marked default is not a paragraph style.
    const std::string strong =
        "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"Strong\">"
        "<w:name w:val=\"Strong\"/></w:style>";
    // In the first case Normal and Body Text are both marked default and Body Text comes last, so
    // it wins. The second turns the order round and Normal wins. In the third the last default
    // mark is on a character style and does not count.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {normal + body_text + plain, "Body Text"},
        {body_text + plain + normal, "Normal"},
        {normal + plain + strong, "Normal"},
    };
    for (const auto& [styles_part, listed] : cases) {
        SCOPED_TRACE(styles_part);
        temp_dir dir;
        // The unstyled paragraph and the unknown reference must agree on the default, or the list
        // would hold two names.
        test::write_docx(dir / "in.docx", para("plain") + para("unknown", "Missing"), {});
        auto entries = test::read_zip(dir / "in.docx");
        for (auto& [name, bytes] : entries) {
            if (name == "word/styles.xml") {
                bytes = std::string("<w:styles xmlns:w=\"") + test::w_ns + "\">" + styles_part +
                        "</w:styles>";
            }
        }
        test::write_zip(dir / "in.docx", entries);
        EXPECT_EQ(read_style_list(dir / "in.docx"), (std::vector<std::string>{listed}));
    }
}

// The heading inside the table cell is left out, although Heading1 is a defined style.
TEST(read_style_list, only_paragraphs_standing_in_the_body_count) {
    EXPECT_EQ(list_for(para("a", "Title") + "<w:tbl><w:tr><w:tc>" + para("x", "Heading1") +
                       "</w:tc></w:tr></w:tbl>"),
              (std::vector<std::string>{"Title"}));
}

// A paragraph is listed under the last w:pStyle of its own w:pPr; a reference anywhere else in
// it, however deep, is not its listed style.
TEST(read_style_list, a_paragraph_is_listed_under_its_own_properties_style) {
    const std::string text_box_title =
        "<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox>"
        "<w:txbxContent>" +
        para("Boxed", "Title") + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
    const struct {
        const char* what;
        std::string body;
        std::vector<std::string> listed;
    } cases[] = {
        {"the last of two references",
         "<w:p><w:pPr><w:pStyle w:val=\"Title\"/><w:pStyle w:val=\"Heading1\"/></w:pPr></w:p>",
         {"Heading 1"}},
        {"a reference outside w:pPr", "<w:p><w:pStyle w:val=\"Title\"/></w:p>", {"Normal"}},
        {"a reference in a recorded change",
         "<w:p><w:pPr><w:pPrChange w:id=\"1\" w:author=\"A\"><w:pPr><w:pStyle "
         "w:val=\"Title\"/></w:pPr></w:pPrChange></w:pPr></w:p>",
         {"Normal"}},
        {"a text box's paragraph", "<w:p>" + text_box_title + "</w:p>", {"Normal"}},
        {"its own before a text box's",
         "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + text_box_title + "</w:p>",
         {"Heading 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(list_for(c.body), c.listed);
    }
}

// Without a body paragraph not even the default style is listed.
TEST(read_style_list, a_document_without_paragraphs_gives_an_empty_list) {
    EXPECT_TRUE(list_for("").empty());
    EXPECT_TRUE(list_for("<w:sectPr/>").empty());
}

// The digit 1 is U+0031, Z is U+005A, b is U+0062 and É is U+00C9. Sorting by a language's rules
// would put beta before Zeta.
TEST(read_style_list, sorts_by_code_point) {
    EXPECT_EQ(list_for(para("a", "b") + para("a", "B") + para("a", "d1") + para("a", "E"),
                       {{"b", "beta"}, {"B", "Zeta"}, {"d1", "1st"}, {"E", "Émile"}}),
              (std::vector<std::string>{"1st", "Zeta", "beta", "Émile"}));
}

// A body paragraph whose own properties hold no style but whose first reference is `style_id`,
// kept in a recorded change of its properties.
std::string para_with_changed_style(const std::string& text, const std::string& style_id) {
    // The style reference sits in the old properties inside pPrChange; the paragraph's current pPr
    // holds just the alignment and that record.
    return "<w:p><w:pPr><w:jc w:val=\"center\"/><w:pPrChange w:id=\"1\" w:author=\"A\"><w:pPr>"
           "<w:pStyle w:val=\"" +
           style_id + "\"/></w:pPr></w:pPrChange></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// A run holding a text box whose one paragraph has the style `style_id`.
std::string text_box_run(const std::string& style_id) {
    return "<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox>"
           "<w:txbxContent>" +
           para("Boxed", style_id) + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
}

const std::string table_with_heading =
    "<w:tbl><w:tr><w:tc>" + para("Cell", "Heading1") + "</w:tc></w:tr></w:tbl>";

// A body, a style name chosen from it, and what the census says a run at that name does.
struct census_case {
    const char* name;
    std::string body;
    // The name as the style list reports it, not the style id.
    std::string style;
    // How many body paragraphs start a new part at this style.
    std::size_t cuts;
    // One part for each cut, and one more when there is content before the first cut or no cut at
    // all. An empty body gives 0.
    std::size_t parts;
};

void PrintTo(const census_case& c, std::ostream* os) { *os << c.name; }

class style_census_cases : public ::testing::TestWithParam<census_case> {};

// Each case is also run (planned, nothing written): the census must agree with it.
TEST_P(style_census_cases, count_the_parts_a_run_writes) {
    const census_case& c = GetParam();
    temp_dir dir;
    test::write_docx(dir / "in.docx", c.body, styles);
    const style_census census = read_style_census(dir / "in.docx");
    EXPECT_EQ(census.names, read_style_list(dir / "in.docx"));
    EXPECT_EQ(census.cuts_at(c.style), c.cuts);
    EXPECT_EQ(census.parts_at(c.style), c.parts);

    const std::atomic<bool> is_running{true};
    test::recording_receiver receiver;
    engine::name_parts(
        test::run_request(dir / "in.docx", c.style, dir / "out", is_running, receiver),
        [](const std::string&) {});
    ASSERT_FALSE(receiver.failure) << *receiver.failure;
    EXPECT_EQ(receiver.finished_count, static_cast<int>(c.parts));
}

// With Preface, One and Two, the two headings cut twice and the preface adds a third part; without
// the preface, two cuts give two parts. A paragraph goes by its first reference that has a value,
// so its own style hides that of a text box inside it, while an empty pStyle does not. Names match
// exactly, so heading 1 finds nothing where Heading 1 would. Unstyled paragraphs are listed as
// Normal, yet cutting at Normal does nothing in a body without references.
INSTANTIATE_TEST_SUITE_P(
    read_style_census, style_census_cases,
    ::testing::Values(
        census_case{"a_cut_at_the_start_opens_the_first_part",
                    para("One", "Heading1") + para("text") + para("Two", "Heading1"), "Heading 1",
                    2, 2},
        census_case{"content_before_the_first_cut_is_a_part_of_its_own",
                    para("Preface") + para("One", "Heading1") + para("Two", "Heading1"),
                    "Heading 1", 2, 3},
        census_case{"a_table_before_the_first_cut_is_content_too",
                    table_with_heading + para("One", "Heading1"), "Heading 1", 1, 2},
        census_case{"a_reference_in_a_recorded_change_cuts",
                    para("Preface") + para_with_changed_style("One", "Heading1"), "Heading 1", 1,
                    2},
        census_case{"a_reference_in_a_text_box_cuts_a_paragraph_without_its_own",
                    para("Preface") + "<w:p>" + text_box_run("Heading1") + "</w:p>" + para("text"),
                    "Heading 1", 1, 2},
        census_case{"the_paragraphs_own_reference_comes_before_a_text_boxs",
                    para("Preface") + "<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr>" +
                        text_box_run("Heading1") + "</w:p>",
                    "Heading 1", 0, 1},
        census_case{
            "a_reference_without_a_value_is_passed_over",
            para("Preface") + "<w:p><w:pPr><w:pStyle/></w:pPr>" + text_box_run("Title") + "</w:p>",
            "Title", 1, 2},
        census_case{"paragraphs_inside_a_table_never_cut", para("Intro") + table_with_heading,
                    "Heading 1", 0, 1},
        census_case{"a_name_the_document_lacks_cuts_nowhere",
                    para("One", "Heading1") + para("Two", "Heading1"), "heading 1", 0, 1},
        census_case{"an_unstyled_body_cuts_nowhere_even_at_the_default_style",
                    para("a") + para("b"), "Normal", 0, 1},
        census_case{"an_undefined_style_is_found_by_its_name_without_spaces",
                    para("Intro") + para("Two", "Heading2"), "Heading 2", 1, 2},
        census_case{"a_body_of_section_properties_alone_is_one_part", "<w:sectPr/>", "Normal", 0,
                    1},
        census_case{"an_empty_body_writes_nothing", "", "Normal", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirelane::document
