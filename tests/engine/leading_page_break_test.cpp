// A part that begins at a page break opens without it, at page breaks and in standalone parts:
// as a document of its own, it starts on a page of its own anyway. Parts split at a style
// without the option keep their paragraphs as they are.
#include <gtest/gtest.h>

#include "engine/split_run.h"
#include "support/case_names.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

using test::body_inner_xml;
using test::file_names;
using test::para;
using test::read_entry;
using test::temp_dir;

const std::vector<std::pair<std::string, std::string>> styles = {{"Normal", "Normal"},
                                                                 {"Heading1", "heading 1"}};

const std::string only_page_break = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
const std::string page_break = "<w:br w:type=\"page\"/>";
const std::string body_section = "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";

// A heading whose runs are `runs`, with `properties` after its style.
std::string heading(const std::string& runs, const std::string& properties = "") {
    return "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/>" + properties + "</w:pPr>" + runs + "</w:p>";
}

struct split_mode {
    const char* what;
    std::optional<document::break_kind> breaks;  // absent: at the heading style
    bool standalone;
    bool drops;  // whether the part's opening break goes
};

const split_mode modes[] = {
    {"at page breaks", document::break_kind::page, false, true},
    {"at page breaks, standalone", document::break_kind::page, true, true},
    {"at the heading style, standalone", std::nullopt, true, true},
    {"at the heading style", std::nullopt, false, false},
};
const split_mode at_sections_standalone = {"at section breaks, standalone",
                                           document::break_kind::section, true, true};

// The body of each part a run in `mode` writes from `body`, in order.
std::vector<std::string> split_bodies(const std::string& body, const split_mode& mode) {
    temp_dir dir;
    test::write_docx(dir / "in.docx", body, styles);
    std::filesystem::create_directory(dir / "out");
    const std::atomic<bool> is_running{true};
    test::recording_receiver r;
    auto request = test::run_request(dir / "in.docx", "Heading 1", dir / "out", is_running, r);
    request.breaks = mode.breaks;
    request.standalone = mode.standalone;
    run_process(request);
    if (r.failure) ADD_FAILURE() << *r.failure;
    std::vector<std::string> bodies;
    for (const auto& name : file_names(dir / "out")) {
        bodies.push_back(body_inner_xml(read_entry(dir / "out" / name, "word/document.xml")));
    }
    return bodies;
}

struct opening_case {
    const char* what;
    std::string opening;  // the second part's first paragraph in the source
    std::string dropped;  // the same without its opening break
};

void PrintTo(const opening_case& c, std::ostream* out) { *out << c.what; }

class leading_page_break_test : public ::testing::TestWithParam<opening_case> {};

// The second part begins at the paragraph after a paragraph of nothing but a page break (which
// ends a part at page breaks), a heading: where each run cuts.
TEST_P(leading_page_break_test, the_second_part_opens_without_its_page_break) {
    const opening_case& c = GetParam();
    const std::string after = para("After");
    for (const split_mode& mode : modes) {
        SCOPED_TRACE(mode.what);
        const auto bodies =
            split_bodies(para("Intro") + only_page_break + c.opening + after + body_section, mode);
        ASSERT_EQ(bodies.size(), 2u);
        // The first part, which ends with the blank page's end, keeps it.
        EXPECT_TRUE(bodies[0].starts_with(para("Intro") + only_page_break)) << bodies[0];
        const std::string expected = (mode.drops ? c.dropped : c.opening) + after;
        EXPECT_EQ(bodies[1].substr(0, expected.size()), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, leading_page_break_test,
    ::testing::Values(
        opening_case{"a run of the break and text keeps its properties and text",
                     heading("<w:r><w:rPr><w:b/></w:rPr><w:lastRenderedPageBreak/>" + page_break +
                             "<w:t>One</w:t></w:r>"),
                     heading("<w:r><w:rPr><w:b/></w:rPr><w:lastRenderedPageBreak/>"
                             "<w:t>One</w:t></w:r>")},
        opening_case{"a run of nothing but the break goes",
                     heading("<w:r><w:rPr><w:b/></w:rPr><w:lastRenderedPageBreak/>" + page_break +
                             "</w:r><w:r><w:t>One</w:t></w:r>"),
                     heading("<w:r><w:t>One</w:t></w:r>")},
        opening_case{"runs without content before it stay; in a tracked insertion, a run of an "
                     "empty text and the break goes",
                     heading("<w:r><w:rPr><w:b/></w:rPr></w:r><w:ins w:id=\"1\" w:author=\"a\">"
                             "<w:r><w:t/>" +
                             page_break + "</w:r><w:r><w:t>One</w:t></w:r></w:ins>"),
                     heading("<w:r><w:rPr><w:b/></w:rPr></w:r><w:ins w:id=\"1\" w:author=\"a\">"
                             "<w:r><w:t>One</w:t></w:r></w:ins>")},
        opening_case{"of two breaks, only the first goes: the second leaves a blank page, as in "
                     "the source",
                     heading("<w:r>" + page_break + page_break + "<w:t>One</w:t></w:r>"),
                     heading("<w:r>" + page_break + "<w:t>One</w:t></w:r>")},
        opening_case{"a paragraph of nothing but the break is left without runs",
                     heading("<w:r>" + page_break + "</w:r>"), heading("")},
        opening_case{"a page break after text stays",
                     heading("<w:r><w:t>One</w:t>" + page_break + "<w:t>Two</w:t></w:r>"),
                     heading("<w:r><w:t>One</w:t>" + page_break + "<w:t>Two</w:t></w:r>")},
        opening_case{"a line break stays", heading("<w:r><w:br/><w:t>One</w:t></w:r>"),
                     heading("<w:r><w:br/><w:t>One</w:t></w:r>")},
        opening_case{"a page break in a text box is not the paragraph's first content",
                     heading("<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\">"
                             "<w:txbxContent><w:p><w:r>" +
                             page_break +
                             "<w:t>Box</w:t></w:r></w:p></w:txbxContent></v:shape></w:pict></w:r>"
                             "<w:r>" +
                             page_break + "<w:t>One</w:t></w:r>"),
                     heading("<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\">"
                             "<w:txbxContent><w:p><w:r>" +
                             page_break +
                             "<w:t>Box</w:t></w:r></w:p></w:txbxContent></v:shape></w:pict></w:r>"
                             "<w:r>" +
                             page_break + "<w:t>One</w:t></w:r>")},
        opening_case{"the paragraph's own page break before stays: a reader starts a document's "
                     "first paragraph on its first page",
                     heading("<w:r><w:t>One</w:t></w:r>", "<w:pageBreakBefore/>"),
                     heading("<w:r><w:t>One</w:t></w:r>", "<w:pageBreakBefore/>")}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

// The body's first paragraph opens the source with a page break of its own: the first part
// keeps it, in every mode.
TEST(leading_page_break, the_first_part_keeps_the_sources_opening_break) {
    const std::string opening = heading("<w:r>" + page_break + "<w:t>One</w:t></w:r>");
    for (const split_mode& mode : modes) {
        SCOPED_TRACE(mode.what);
        const auto bodies = split_bodies(
            opening + para("x") + heading("<w:r>" + page_break + "<w:t>Two</w:t></w:r>"), mode);
        ASSERT_EQ(bodies.size(), 2u);
        EXPECT_TRUE(bodies[0].starts_with(opening)) << bodies[0];
    }
}

// A standalone part takes the bookmarks started just before its heading: they show nothing, and
// the heading after them opens the part without its break.
TEST(leading_page_break, range_starts_before_the_heading_are_passed_over) {
    const std::string bookmark = "<w:bookmarkStart w:id=\"0\" w:name=\"One\"/>";
    for (const split_mode& mode : {modes[1], modes[2]}) {
        SCOPED_TRACE(mode.what);
        const auto bodies = split_bodies(
            para("Intro") + bookmark + heading("<w:r>" + page_break + "<w:t>One</w:t></w:r>") +
                "<w:bookmarkEnd w:id=\"0\"/>" + body_section,
            mode);
        ASSERT_EQ(bodies.size(), 2u);
        const std::string one = bookmark + heading("<w:r><w:t>One</w:t></w:r>");
        EXPECT_EQ(bodies[1].substr(0, one.size()), one);
    }
}

// A part after a section break that opens with a table opens on the table: the page break of
// the paragraph after it starts a page of the part's own, and stays. One that opens with a
// paragraph drops it.
TEST(leading_page_break, a_part_opened_by_a_table_keeps_the_break_after_it) {
    const std::string table = "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>";
    const std::string section_end =
        "<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>End</w:t></w:r></w:p>";
    const std::string two = heading("<w:r>" + page_break + "<w:t>Two</w:t></w:r>");
    const auto bodies =
        split_bodies(para("Intro") + section_end + table + two + section_end + two + body_section,
                     at_sections_standalone);
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[1].substr(0, table.size() + two.size()), table + two);
    const std::string dropped = heading("<w:r><w:t>Two</w:t></w:r>");
    EXPECT_EQ(bodies[2].substr(0, dropped.size()), dropped);
}

// A paragraph too large to be held whole is written in pieces as it is read: its opening break
// goes all the same, in a run of its own or before the text of its run.
TEST(leading_page_break, goes_from_a_paragraph_written_in_pieces) {
    const std::string text(3 << 20, 'a');
    const std::string own_run =
        heading("<w:r>" + page_break + "</w:r><w:r><w:t>" + text + "</w:t></w:r>");
    const std::string same_run = heading("<w:r>" + page_break + "<w:t>" + text + "</w:t></w:r>");
    const auto bodies = split_bodies(para("Intro") + own_run + same_run + body_section, modes[0]);
    ASSERT_EQ(bodies.size(), 3u);
    for (std::size_t k = 1; k < 3; ++k) {
        const std::string expected = heading("<w:r><w:t>" + text + "</w:t></w:r>");
        EXPECT_TRUE(bodies[k].substr(0, expected.size()) == expected) << bodies[k].substr(0, 200);
    }
}

}  // namespace
}  // namespace quirelane::engine
