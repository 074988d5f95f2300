#include "engine/split_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "document/utf8_path.h"
#include "support/case_names.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

using test::body_inner_xml;
using test::file_names;
using test::para;
using test::read_entry;
using test::recording_receiver;
using test::temp_dir;

const std::vector<std::pair<std::string, std::string>> report_styles = {
    {"Normal", "Normal"}, {"Title", "Title"}, {"Heading1", "heading 1"}};

// The cell holds text, so a title search that went into tables would name a part "cell" instead of
// using the next paragraph at body level.
const std::string table_xml =
    "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
const std::string final_section = "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
// The section properties as each part carries them: a continuous type goes in ahead of the page
// size, as the schema orders them. Parts that end before the source's own section properties get
// this copy too.
const std::string final_section_out =
    "<w:sectPr><w:type w:val=\"continuous\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";

// The worked example: a title page, two chapters, a table, the final section properties.
std::string report_body() {
    // Seven elements at body level, counted from 0. The headings at 2 and 4 are the cuts for
    // "Heading 1", so the parts take elements 0-1, 2-3 and 4-5, and the section properties are
    // element 6. The expected progress values and stop points below depend on this layout.
    return para("Annual Report", "Title") + para("Prepared by the board") +
           para("Introduction", "Heading1") + table_xml + para("Results", "Heading1") +
           para("All good") + final_section;
}

// Runs a split of `source` into `out` at `style`, returning what the receiver saw.
recording_receiver split(const std::filesystem::path& source, const std::filesystem::path& out,
                         const std::string& style) {
    const std::atomic<bool> is_running{true};
    recording_receiver receiver;
    run_process(test::run_request(source, style, out, is_running, receiver));
    return receiver;
}

TEST(split_run, worked_example_gives_three_parts_with_their_bodies) {
    temp_dir dir;
    test::write_docx(dir / "report.docx", report_body(), report_styles);
    std::filesystem::create_directory(dir / "out");

    const auto r = split(dir / "report.docx", dir / "out", "Heading 1");

    // The text after << is evaluated only when the assertion fails, so an empty failure is not
    // dereferenced on success.
    ASSERT_FALSE(r.failure) << *r.failure;
    // One notice per element, its index over seven as a truncated percentage: element 3 gives
    // 42.86, so 42, and element 6 gives 85.7, so 85. The value 100 is not reached, because the
    // last index is one below the total.
    EXPECT_EQ(r.progress_values, (std::vector<int>{0, 14, 28, 42, 57, 71, 85}));
    EXPECT_EQ(r.finished_count, 3);
    EXPECT_EQ(file_names(dir / "out"),
              (std::vector<std::string>{"01_Annual_Report.docx", "02_Introduction.docx",
                                        "03_Results.docx"}));
    auto body = [&](const char* name) {
        return body_inner_xml(read_entry(dir / "out" / name, "word/document.xml"));
    };
    EXPECT_EQ(body("01_Annual_Report.docx"),
              para("Annual Report", "Title") + para("Prepared by the board") + final_section_out);
    EXPECT_EQ(body("02_Introduction.docx"),
              para("Introduction", "Heading1") + table_xml + final_section_out);
    EXPECT_EQ(body("03_Results.docx"),
              para("Results", "Heading1") + para("All good") + final_section_out);
}

TEST(split_run, everything_outside_the_body_and_every_other_entry_is_the_sources) {
    temp_dir dir;
    const std::string image(5000, '\x7f');
    test::write_docx(dir / "report.docx", report_body(), report_styles,
                     {{"word/media/image1.png", image}, {"docProps/core.xml", "<core/>"}});
    std::filesystem::create_directory(dir / "out");
    ASSERT_FALSE(split(dir / "report.docx", dir / "out", "Heading 1").failure);

    const auto source = test::read_zip(dir / "report.docx");
    for (const auto& name : file_names(dir / "out")) {
        const auto part = test::read_zip(dir / "out" / name);
        // Ends the test on a mismatch, because the loop below uses one index for both lists.
        // Sharing the index also makes the order of the entries part of the check.
        ASSERT_EQ(part.size(), source.size()) << name;
        for (std::size_t i = 0; i < source.size(); ++i) {
            EXPECT_EQ(part[i].first, source[i].first) << name;
            if (part[i].first == "word/document.xml") {
                const std::string& out = part[i].second;
                const std::string& in = source[i].second;
                // Only the inside of the body may differ, so the text is compared up to the
                // opening tag and from the closing tag on. If the output had no closing tag,
                // substr would throw and fail the test.
                EXPECT_EQ(out.substr(0, out.find("<w:body>")), in.substr(0, in.find("<w:body>")));
                EXPECT_EQ(out.substr(out.find("</w:body>")), in.substr(in.find("</w:body>")));
            } else {
                EXPECT_EQ(part[i].second, source[i].second) << name << " " << part[i].first;
                EXPECT_EQ(test::read_raw_entry(dir / "out" / name, part[i].first),
                          test::read_raw_entry(dir / "report.docx", part[i].first));
            }
        }
    }
}

struct cut_case {
    const char* what;
    std::string body;
    std::string style;
    std::vector<std::string> files;
};

// What ctest shows of a case.
void PrintTo(const cut_case& c, std::ostream* out) { *out << c.what; }

class cut_rule_test : public ::testing::TestWithParam<cut_case> {};

TEST_P(cut_rule_test, writes_the_expected_parts) {
    const cut_case& c = GetParam();
    temp_dir dir;
    test::write_docx(dir / "in.docx", c.body, report_styles);
    std::filesystem::create_directory(dir / "out");
    const auto r = split(dir / "in.docx", dir / "out", c.style);
    ASSERT_FALSE(r.failure) << *r.failure;
    // For an empty body this asks for a count of 0, not for a missing one: a run that writes
    // nothing still has to report that it finished.
    EXPECT_EQ(r.finished_count, static_cast<int>(c.files.size()));
    EXPECT_EQ(file_names(dir / "out"), c.files);
}

// The outer paragraph has no style of its own. The only style and the only text belong to the
// paragraph in the text box, so that one decides both the cut and the name 02_Boxed.docx.
const std::string nested_heading_paragraph = "<w:p><w:r><w:pict><w:txbxContent>" +
                                             para("Boxed", "Heading1") +
                                             "</w:txbxContent></w:pict></w:r></w:p>";
// The current properties name no style; Heading1 stands only in the old properties kept by the
// tracked change, and still makes this paragraph a cut.
const std::string removed_heading_paragraph =
    "<w:p><w:pPr><w:pPrChange w:id=\"1\" w:author=\"a\"><w:pPr><w:pStyle w:val=\"Heading1\"/>"
    "</w:pPr></w:pPrChange></w:pPr><w:r><w:t>Was a heading</w:t></w:r></w:p>";

// A part is named from its two-digit number and its first body paragraph with visible text. In the
// last case the second part holds an empty heading, a table and "  Results ", which gives
// 02_Results with the outer spaces trimmed. Without such text the name is Section_ and the part's
// number; a no-break space counts as blank. "Head ing1" without its spaces is the id Heading1 and
// cuts, while "heading 1" becomes heading1, which differs in case and does not.
INSTANTIATE_TEST_SUITE_P(
    cases, cut_rule_test,
    ::testing::Values(
        cut_case{"first element is a cut: no empty part",
                 para("One", "Heading1") + para("a") + para("Two", "Heading1"),
                 "Heading 1",
                 {"01_One.docx", "02_Two.docx"}},
        cut_case{"no cut: one part", para("a") + para("b"), "Heading 1", {"01_a.docx"}},
        cut_case{"empty style name: one part",
                 para("x", "Heading1") + para("y", "Heading1"),
                 "",
                 {"01_x.docx"}},
        cut_case{"empty body: no part", "", "Heading 1", {}},
        cut_case{"two consecutive cuts",
                 para("A", "Heading1") + para("B", "Heading1"),
                 "Heading 1",
                 {"01_A.docx", "02_B.docx"}},
        cut_case{
            "a styled paragraph in a table is no cut",
            para("Top") + "<w:tbl><w:tr><w:tc>" + para("In", "Heading1") + "</w:tc></w:tr></w:tbl>",
            "Heading 1",
            {"01_Top.docx"}},
        cut_case{"unknown name: its spaces removed give the id",
                 para("a") + para("Cut", "Heading1"),
                 "Head ing1",
                 {"01_a.docx", "02_Cut.docx"}},
        cut_case{"names are case-sensitive",
                 para("a") + para("Cut", "Heading1"),
                 "heading 1",
                 {"01_a.docx"}},
        cut_case{"a nested paragraph's style decides when the paragraph has none",
                 para("a") + nested_heading_paragraph,
                 "Heading 1",
                 {"01_a.docx", "02_Boxed.docx"}},
        cut_case{"a paragraph's own style comes first",
                 para("a") +
                     "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:pict>"
                     "<w:txbxContent>" +
                     para("Boxed", "Heading1") + "</w:txbxContent></w:pict></w:r></w:p>",
                 "Heading 1",
                 {"01_a.docx"}},
        cut_case{"a removed style kept in a tracked change decides",
                 para("a") + removed_heading_paragraph,
                 "Heading 1",
                 {"01_a.docx", "02_Was_a_heading.docx"}},
        cut_case{"blank paragraphs fall back to the section number",
                 para("a") + para(" ", "Heading1") + para("\u00a0"),
                 "Heading 1",
                 {"01_a.docx", "02_Section_2.docx"}},
        cut_case{"the title skips tables and blank paragraphs",
                 para("a") + para("", "Heading1") + table_xml + para("  Results "),
                 "Heading 1",
                 {"01_a.docx", "02_Results.docx"}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

struct progress_case {
    std::size_t i;
    std::size_t total;
    int value;
};

void PrintTo(const progress_case& c, std::ostream* out) {
    *out << "element " << c.i << " of " << c.total << " gives " << c.value;
}

class progress_value_test : public ::testing::TestWithParam<progress_case> {};

TEST_P(progress_value_test, divides_then_multiplies_then_truncates) {
    // The order of the steps shows in the result: 29 / 100 as a double is slightly below 0.29,
    // times 100 gives 28.999..., and truncation makes that 28. Multiplying first would give 2900 /
    // 100 = 29, so rearranging the formula changes the reported values.
    EXPECT_EQ(progress_value(GetParam().i, GetParam().total), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(cases, progress_value_test,
                         ::testing::Values(progress_case{29, 100, 28}, progress_case{57, 100, 56},
                                           progress_case{29, 50, 57}, progress_case{0, 1, 0},
                                           progress_case{2, 3, 66}, progress_case{99, 100, 99}),
                         [](const auto& info) {
                             // Test names must be unique and made of letters, digits and
                             // underscores. The total is included because 29 occurs with both 100
                             // and 50.
                             return std::to_string(info.param.i) + "_of_" +
                                    std::to_string(info.param.total);
                         });

TEST(split_run, gives_one_progress_notice_per_element) {
    temp_dir dir;
    test::write_docx(dir / "in.docx", para("a") + para("b") + final_section, report_styles);
    EXPECT_EQ(split(dir / "in.docx", dir.path(), "Heading 1").progress_values,
              (std::vector<int>{0, 33, 66}));
    test::write_docx(dir / "one.docx", para("a"), report_styles);
    EXPECT_EQ(split(dir / "one.docx", dir.path(), "").progress_values, (std::vector<int>{0}));
}

// Calls `action` when the n-th progress notice arrives.
struct acting_receiver : recording_receiver {
    // Counted from 1. Left at 0, the action does not run, since the count is at least 1 when it is
    // compared.
    std::size_t at = 0;
    std::function<void()> action;
    void progress(int val) override {
        recording_receiver::progress(val);
        if (progress_values.size() == at) action();
    }
};

// A notice comes once the parts before its element's part have their names: stopped at the
// table's notice, the run keeps the first part at least, and of those after it only the ones
// that took their names before the stop; it reports those, and tells nothing more.
TEST(split_run, stop_keeps_the_parts_with_their_names_and_drops_the_rest) {
    temp_dir dir;
    test::write_docx(dir / "report.docx", report_body(), report_styles);
    std::filesystem::create_directory(dir / "out");
    std::atomic<bool> is_running{true};
    acting_receiver r;
    r.at = 4;  // the table's notice
    r.action = [&] {
        EXPECT_FALSE(file_names(dir / "out").empty());
        // The flag is cleared during the notice itself, so the fourth value is already recorded
        // and a fifth must not follow.
        is_running = false;
    };
    run_process(test::run_request(dir / "report.docx", "Heading 1", dir / "out", is_running, r));

    EXPECT_FALSE(r.failure);
    EXPECT_EQ(r.progress_values, (std::vector<int>{0, 14, 28, 42}));
    const std::vector<std::string> all = {"01_Annual_Report.docx", "02_Introduction.docx",
                                          "03_Results.docx"};
    // How many parts after the first got their names before the stop is left open, so the checks
    // tie the count to the files found and ask for an unbroken beginning of the list: two files
    // must be 01 and 02, not 01 and 03.
    const std::vector<std::string> kept = file_names(dir / "out");
    ASSERT_TRUE(r.finished_count);
    ASSERT_GE(kept.size(), 1u);
    EXPECT_EQ(static_cast<std::size_t>(*r.finished_count), kept.size());
    EXPECT_EQ(kept, std::vector<std::string>(all.begin(), all.begin() + kept.size()));
}

TEST(split_run, stop_after_the_last_element_drops_the_last_batch) {
    temp_dir dir;
    test::write_docx(dir / "report.docx", report_body(), report_styles);
    std::atomic<bool> is_running{true};
    acting_receiver r;
    // The seventh notice is for the section properties, which belong to the third part. The first
    // two parts have their names by then and the third is not finished, so the count is exactly 2,
    // unlike in the test above.
    r.at = 7;
    r.action = [&] { is_running = false; };
    run_process(test::run_request(dir / "report.docx", "Heading 1", dir.path(), is_running, r));
    EXPECT_EQ(r.finished_count, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "03_Results.docx"));
}

TEST(split_run, failure_at_part_three_keeps_parts_one_and_two) {
    temp_dir dir;
    test::write_docx(dir / "report.docx", report_body(), report_styles);
    // A folder takes the third part's name, and a file cannot replace a folder, so the run gets
    // through two parts and fails at the third. This call creates the output folder as well.
    std::filesystem::create_directories(dir / "out" / "03_Results.docx");

    const auto r = split(dir / "report.docx", dir / "out", "Heading 1");

    ASSERT_TRUE(r.failure);
    EXPECT_NE(r.failure->find("03_Results.docx"), std::string::npos) << *r.failure;
    EXPECT_NE(r.failure->find("Is a directory"), std::string::npos) << *r.failure;
    EXPECT_FALSE(r.finished_count);
    // No temporary file is left behind.
    EXPECT_EQ(file_names(dir / "out"),
              (std::vector<std::string>{"01_Annual_Report.docx", "02_Introduction.docx",
                                        "03_Results.docx"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "out" / "03_Results.docx"));
}

TEST(split_run, failures_are_reported_not_thrown) {
    temp_dir dir;
    const auto missing = split(dir / "missing.docx", dir.path(), "Heading 1");
    ASSERT_TRUE(missing.failure);
    EXPECT_NE(missing.failure->find("missing.docx"), std::string::npos) << *missing.failure;
    EXPECT_FALSE(missing.finished_count);

    test::write_docx(dir / "in.docx", report_body(), report_styles);
    // The source is readable here, so the failure comes from the output folder: a missing one is
    // reported, not created.
    const auto no_folder = split(dir / "in.docx", dir / "nowhere", "Heading 1");
    ASSERT_TRUE(no_folder.failure);
    EXPECT_NE(no_folder.failure->find("No such file or directory"), std::string::npos)
        << *no_folder.failure;
}

TEST(split_run, an_existing_file_of_a_parts_name_is_replaced) {
    temp_dir dir;
    test::write_docx(dir / "report.docx", report_body(), report_styles);
    std::filesystem::create_directory(dir / "out");
    { std::ofstream(dir / "out" / "02_Introduction.docx") << "old"; }
    ASSERT_FALSE(split(dir / "report.docx", dir / "out", "Heading 1").failure);
    EXPECT_NE(test::file_bytes(dir / "out" / "02_Introduction.docx"), "old");
    EXPECT_EQ(body_inner_xml(read_entry(dir / "out" / "02_Introduction.docx", "word/document.xml")),
              para("Introduction", "Heading1") + table_xml + final_section_out);
}

// The source is opened once: a document saved over its path during the run (as word processors
// save, by renaming a new file into place) changes none of the parts.
TEST(split_run, keeps_to_the_source_it_opened_when_its_path_is_replaced) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows refuses to replace a file that a run holds open; a word processor "
                    "saving there is told so by Windows";
#endif
    temp_dir dir;
    test::write_docx(dir / "report.docx", report_body(), report_styles);
    test::write_docx(dir / "other.docx", para("Other"), {{"Other", "Other"}});
    const std::string styles_before = read_entry(dir / "report.docx", "word/styles.xml");
    std::filesystem::create_directory(dir / "out");
    std::atomic<bool> is_running{true};
    acting_receiver r;
    r.at = 1;
    r.action = [&] { std::filesystem::rename(dir / "other.docx", dir / "report.docx"); };
    run_process(test::run_request(dir / "report.docx", "Heading 1", dir / "out", is_running, r));

    ASSERT_FALSE(r.failure) << *r.failure;
    EXPECT_EQ(r.finished_count, 3);
    for (const auto& name : file_names(dir / "out")) {
        EXPECT_EQ(read_entry(dir / "out" / name, "word/styles.xml"), styles_before);
    }
}

TEST(split_run, asks_for_the_output_folder_again_for_each_part) {
    temp_dir dir;
    test::write_docx(dir / "report.docx", report_body(), report_styles);
    std::filesystem::create_directory(dir / "a");
    std::filesystem::create_directory(dir / "b");
    std::atomic<int> asked{0};
    std::atomic<bool> is_running{true};
    recording_receiver r;
    run_process({.source = dir / "report.docx",
                 .style_names = {"Heading 1"},
                 .output_folder = [&] { return dir / (asked++ == 0 ? "a" : "b"); },
                 .is_running = is_running,
                 .receiver = r});
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(file_names(dir / "a"), (std::vector<std::string>{"01_Annual_Report.docx"}));
    EXPECT_EQ(file_names(dir / "b"),
              (std::vector<std::string>{"02_Introduction.docx", "03_Results.docx"}));
}

TEST(split_run, never_writes_over_the_source_under_any_path) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
    temp_dir dir;
    // The source carries the name its first part would get, in the output folder itself.
    test::write_docx(dir / "01_Annual_Report.docx", report_body(), report_styles);
    const std::string before = test::file_bytes(dir / "01_Annual_Report.docx");
    std::filesystem::create_directory_symlink(dir.path(), dir / "alias");

    for (const auto& out : {dir.path(), dir / "alias"}) {
        const auto r = split(dir / "01_Annual_Report.docx", out, "Heading 1");
        ASSERT_TRUE(r.failure);
        EXPECT_NE(r.failure->find("source document"), std::string::npos) << *r.failure;
        EXPECT_EQ(test::file_bytes(dir / "01_Annual_Report.docx"), before);
    }
    // A hard link to the source is the same file too.
    std::filesystem::create_directory(dir / "out");
    std::filesystem::create_hard_link(dir / "01_Annual_Report.docx",
                                      dir / "out" / "01_Annual_Report.docx");
    const auto r = split(dir / "01_Annual_Report.docx", dir / "out", "Heading 1");
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(test::file_bytes(dir / "01_Annual_Report.docx"), before);
}

// A part holds the body's elements as the source's bytes hold them, after the source's own
// beginning up to its body's start tag: an element's sections are made continuous on its bytes,
// and only an element that the page break a part opens without may change is built and written
// as libxml2 writes it.
struct standing_case {
    const char* what;
    std::string opening;  // the main part up to its body's start tag, included
    std::string between;  // what stands before each element and before the body's end
    std::vector<std::string> elements;
    // The parts' main parts: the indices of the elements each holds, and the elements written
    // anew (by index).
    std::vector<std::vector<std::size_t>> parts;
    std::map<std::size_t, std::string> rewritten = {};
    bool at_page_breaks = false;
};

void PrintTo(const standing_case& c, std::ostream* out) { *out << c.what; }

class elements_as_they_stand : public ::testing::TestWithParam<standing_case> {};

TEST_P(elements_as_they_stand, are_copied_and_only_edited_ones_written_anew) {
    const standing_case& c = GetParam();
    temp_dir dir;
    test::write_docx(dir / "in.docx", para("x"), report_styles);
    std::string source = c.opening;
    for (const auto& e : c.elements) source += c.between + e;
    source += c.between + final_section + c.between + "</w:body></w:document>\r\n";
    test::replace_entry(dir / "in.docx", "word/document.xml", source);
    std::filesystem::create_directory(dir / "out");

    const std::atomic<bool> is_running{true};
    recording_receiver r;
    auto request = test::run_request(dir / "in.docx", "Heading 1", dir / "out", is_running, r);
    if (c.at_page_breaks) request.breaks = document::break_kind::page;
    run_process(request);
    ASSERT_FALSE(r.failure) << *r.failure;

    const auto names = file_names(dir / "out");
    ASSERT_EQ(names.size(), c.parts.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        std::string expected = c.opening;
        for (const std::size_t e : c.parts[k]) {
            expected += c.rewritten.contains(e) ? c.rewritten.at(e) : c.elements[e];
        }
        expected += final_section_out + "</w:body></w:document>";
        EXPECT_EQ(read_entry(dir / "out" / names[k], "word/document.xml"), expected) << names[k];
    }
}

const std::string declared_with_crlf =
    "<?xml version='1.0' encoding='utf-8' standalone='yes'?>\r\n<w:document xmlns:w=\"" +
    std::string(test::w_ns) + "\" xmlns:x=\"urn:x\" x:v='&#65;'>\r\n";
const std::string heading = para("Chapter", "Heading1");

INSTANTIATE_TEST_SUITE_P(
    cases, elements_as_they_stand,
    ::testing::Values(
        standing_case{
            "references_cdata_quotes_and_self_closing_elements",
            declared_with_crlf + "<w:body xmlns:y=\"urn:y\" >",
            "\r\n<!-- <w:p> --><?pi <w:p/> ?>\r\n",
            {"<w:p><w:r><w:t>Intro &#65;&amp;&#x42;</w:t></w:r></w:p >",
             "<w:p w:rsidR='00A1' x:a=\"a>b\"><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>"
             "<w:r><w:t><![CDATA[<Chapter>]]></w:t></w:r></w:p>",
             "<w:tbl/>", "<y:q xmlns:z=\"urn:z\"><z:e\r\n/><w:p></w:p></y:q>"},
            {{0}, {1, 2, 3}}},
        standing_case{"a_section_break_inside_is_edited_where_it_stands",
                      declared_with_crlf + "<w:body>",
                      "",
                      {"<w:p><w:r><w:t>&#65;</w:t></w:r></w:p>",
                       "<w:p><w:pPr><w:sectPr ><w:type w:val='nextPage'/></w:sectPr></w:pPr>"
                       "<w:r><w:t>&#66;</w:t></w:r></w:p>",
                       heading, "<w:p><w:r><w:t>&#67;</w:t></w:r></w:p>"},
                      {{0, 1}, {2, 3}},
                      {{1,
                        "<w:p><w:pPr><w:sectPr ><w:type w:val='continuous'/></w:sectPr></w:pPr>"
                        "<w:r><w:t>&#66;</w:t></w:r></w:p>"}}},
        standing_case{
            "the_page_break_a_part_opens_without",
            declared_with_crlf + "<w:body>",
            "\n",
            {"<w:p><w:r><w:t>&#65;</w:t></w:r></w:p>", "<w:bookmarkStart w:id='1' w:name='b'/>",
             "<w:p><w:r><w:br w:type='page'/></w:r><w:r><w:t>&#66;</w:t></w:r></w:p>",
             "<w:p><w:r><w:t>&#67;</w:t><w:br w:type='page'/></w:r></w:p >"},
            {{0, 1}, {2, 3}},
            {{2, "<w:p><w:r><w:t>B</w:t></w:r></w:p>"}},
            true}),
    [](const auto& info) { return std::string(info.param.what); });

// A body without elements writes no part, however its start tag ends.
TEST(split_run, a_body_without_elements_writes_no_part) {
    for (const std::string body :
         {"<w:body/>", "<w:body></w:body>", "<w:body> <!-- x --> </w:body>"}) {
        temp_dir dir;
        test::write_docx(dir / "in.docx", para("x"), report_styles);
        test::replace_entry(dir / "in.docx", "word/document.xml",
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"" +
                                std::string(test::w_ns) + "\">" + body + "</w:document>");
        std::filesystem::create_directory(dir / "out");
        const auto r = split(dir / "in.docx", dir / "out", "Heading 1");
        EXPECT_FALSE(r.failure) << body << ": " << *r.failure;
        EXPECT_EQ(r.finished_count, 0) << body;
    }
}

// A main part in another encoding than UTF-8 gives no positions to copy its elements from: it
// is read as a tree, as libxml2 writes it in UTF-8.
TEST(split_run, a_main_part_not_in_utf8_is_written_as_libxml2_writes_it) {
    temp_dir dir;
    test::write_docx(dir / "in.docx", para("x"), report_styles);
    test::replace_entry(dir / "in.docx", "word/document.xml",
                        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<w:document xmlns:w=\"" +
                            std::string(test::w_ns) +
                            "\"><w:body><w:p><w:r><w:t>caf\xE9 &#65;</w:t></w:r></w:p>" +
                            final_section + "</w:body></w:document>");
    std::filesystem::create_directory(dir / "out");
    ASSERT_FALSE(split(dir / "in.docx", dir / "out", "Heading 1").failure);
    const auto names = file_names(dir / "out");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(read_entry(dir / "out" / document::path_from_utf8(names[0]), "word/document.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:document xmlns:w=\"" +
                  std::string(test::w_ns) +
                  "\"><w:body><w:p><w:r><w:t>caf\xC3\xA9 A</w:t></w:r></w:p>" + final_section_out +
                  "</w:body></w:document>");
}

TEST(name_parts, names_the_parts_without_writing) {
    temp_dir dir;
    test::write_docx(dir / "report.docx", report_body(), report_styles);
    const std::atomic<bool> is_running{true};
    recording_receiver r;
    std::vector<std::string> names;
    name_parts(test::run_request(dir / "report.docx", "Heading 1", dir / "out", is_running, r),
               [&](const std::string& n) { names.push_back(n); });
    EXPECT_EQ(names, (std::vector<std::string>{"01_Annual_Report.docx", "02_Introduction.docx",
                                               "03_Results.docx"}));
    EXPECT_EQ(r.finished_count, 3);
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

}  // namespace
}  // namespace quirelane::engine
