// Complex fields that a cut crosses: each part holds whole fields, the one that began a field
// ending it after what it holds of the field, the one that holds only its tail keeping the
// tail's text without the field's characters; parts that no field crosses stay as they were.
// Each case is split as it is and standing alone.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>

#include "engine/split_run.h"
#include "support/case_names.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

using test::body_inner_xml;
using test::read_entry;
using test::temp_dir;

std::string field_char(const std::string& type) {
    return "<w:r><w:fldChar w:fldCharType=\"" + type + "\"/></w:r>";
}
const std::string begin = field_char("begin");
const std::string separate = field_char("separate");
const std::string end = field_char("end");

std::string instruction(const std::string& text) {
    return "<w:r><w:instrText xml:space=\"preserve\">" + text + "</w:instrText></w:r>";
}
std::string text(const std::string& t) { return "<w:r><w:t>" + t + "</w:t></w:r>"; }
std::string p(const std::string& content) { return "<w:p>" + content + "</w:p>"; }
std::string heading(const std::string& content) {
    return "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + content + "</w:p>";
}
// A paragraph that ends a section, holding `content`, as the source and its parts have it.
std::string section_end(const std::string& content) {
    return "<w:p><w:pPr><w:sectPr><w:cols w:num=\"2\"/></w:sectPr></w:pPr>" + content + "</w:p>";
}
const std::string section_properties_out =
    "<w:sectPr><w:type w:val=\"continuous\"/><w:cols w:num=\"2\"/></w:sectPr>";
std::string section_end_out(const std::string& content) {
    return "<w:p><w:pPr>" + section_properties_out + "</w:pPr>" + content + "</w:p>";
}
std::string new_page(const std::string& content) {
    return "<w:p><w:pPr><w:pageBreakBefore/></w:pPr>" + content + "</w:p>";
}
// A paragraph too large to be held whole: it is written in pieces as it is read.
const std::string long_text = text(std::string(std::size_t{3} << 19, 'x'));
std::string cell_table(const std::string& paragraphs) {
    return "<w:tbl><w:tr><w:tc>" + paragraphs + "</w:tc></w:tr></w:tbl>";
}
// A paragraph holding a text box (with its fallback copy) whose story has a whole field.
std::string with_text_box(const std::string& before, const std::string& after = "") {
    const std::string box = "<w:txbxContent><w:p>" + begin + instruction(" PAGE ") + separate +
                            text("7") + end + "</w:p></w:txbxContent>";
    return "<w:p>" + before +
           "<w:r><mc:AlternateContent "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
           "<mc:Choice Requires=\"wps\">" +
           box + "</mc:Choice><mc:Fallback>" + box + "</mc:Fallback></mc:AlternateContent></w:r>" +
           after + "</w:p>";
}
// A text box as older word processors write it, alone, its story holding a field that never
// ends (a damaged one).
std::string with_vml_text_box(const std::string& before, const std::string& after = "") {
    return "<w:p>" + before +
           "<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox>"
           "<w:txbxContent><w:p>" +
           begin + instruction(" PAGE ") +
           "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>" + after + "</w:p>";
}
// Paragraphs standing in the body twice, for readers of different markup.
std::string alternatives(const std::string& paragraph) {
    return "<mc:AlternateContent "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
           "<mc:Choice Requires=\"w14\">" +
           paragraph + "</mc:Choice><mc:Fallback>" + paragraph +
           "</mc:Fallback></mc:AlternateContent>";
}
// A table of contents' first entry: the field begins, its instruction, its result begins.
const std::string toc_begins = begin + instruction(" TOC \\o \"1-3\" ") + separate;
// A heading, which a table of contents' end may come first in.
const std::string intro = text("Introduction");

struct field_case {
    const char* what;
    std::string body;
    std::vector<std::string> parts;  // split as it is
    // Standing alone, where that differs.
    std::optional<std::vector<std::string>> standalone = std::nullopt;
    // Where the body is cut: at Heading1, else at these breaks.
    std::optional<document::break_kind> at = std::nullopt;
};

void PrintTo(const field_case& c, std::ostream* out) { *out << c.what; }

class field_closing_test : public testing::TestWithParam<field_case> {};

std::vector<std::string> part_bodies(const temp_dir& dir, const field_case& c, bool standalone) {
    const auto out = dir / (standalone ? "standalone" : "as it is");
    std::filesystem::create_directories(out);
    const std::atomic<bool> is_running{true};
    test::recording_receiver r;
    auto request = test::run_request(dir / "in.docx", c.at ? "" : "Heading 1", out, is_running, r);
    request.breaks = c.at;
    request.standalone = standalone;
    run_process(request);
    EXPECT_FALSE(r.failure) << *r.failure;
    std::vector<std::string> bodies;
    for (const auto& name : test::file_names(out)) {
        bodies.push_back(body_inner_xml(read_entry(out / name, "word/document.xml")));
    }
    return bodies;
}

TEST_P(field_closing_test, every_part_holds_whole_fields) {
    const field_case& c = GetParam();
    temp_dir dir;
    test::write_docx(dir / "in.docx", c.body, {{"Normal", "Normal"}, {"Heading1", "heading 1"}});
    EXPECT_EQ(part_bodies(dir, c, false), c.parts);
    EXPECT_EQ(part_bodies(dir, c, true), c.standalone.value_or(c.parts));
}

INSTANTIATE_TEST_SUITE_P(
    split_run, field_closing_test,
    testing::Values(
        field_case{"a table of contents ending in the first run of the heading after it",
                   p(toc_begins + text("Introduction 1")) + p(text("Methods 2")) +
                       heading(end + intro) + p(text("body")),
                   {p(toc_begins + text("Introduction 1")) + p(text("Methods 2") + end),
                    heading(intro) + p(text("body"))}},
        field_case{"the end in a run with more than the field character",
                   p(toc_begins + text("Introduction 1")) +
                       heading("<w:r><w:lastRenderedPageBreak/><w:fldChar "
                               "w:fldCharType=\"end\"/></w:r>" +
                               intro),
                   {p(toc_begins + text("Introduction 1") + end),
                    heading("<w:r><w:lastRenderedPageBreak/></w:r>" + intro)}},
        field_case{
            "the end in a run with properties",
            p(toc_begins + text("Introduction 1")) + heading("<w:r><w:rPr><w:b/></w:rPr><w:fldChar "
                                                             "w:fldCharType=\"end\"/></w:r>" +
                                                             intro),
            {p(toc_begins + text("Introduction 1") + end), heading(intro)}},
        field_case{"whole fields nested in one the cut crosses",
                   p(toc_begins + text("Introduction ") + begin + instruction(" PAGEREF a ") +
                     separate + text("1") + end) +
                       heading(end + intro),
                   {p(toc_begins + text("Introduction ") + begin + instruction(" PAGEREF a ") +
                      separate + text("1") + end + end),
                    heading(intro)}},
        field_case{
            "a nested field the cut crosses too: both end, innermost first",
            p(toc_begins + text("Introduction ") + begin + instruction(" PAGEREF a ") + separate) +
                heading(text("1") + end + end + intro),
            {p(toc_begins + text("Introduction ") + begin + instruction(" PAGEREF a ") + separate +
               end + end),
             heading(text("1") + intro)}},
        field_case{"a field still in its instruction at the cut ends without a result",
                   p(text("see ") + begin + instruction(" INDEX ")) +
                       heading(instruction("\\c 2 ") + separate + text("entries") + end + intro),
                   {p(text("see ") + begin + instruction(" INDEX ") + end),
                    heading(text("entries") + intro)}},
        field_case{"a field with a nested field in its instruction still open at the cut",
                   p(begin + instruction(" IF ") + begin + instruction(" PAGE ") + separate +
                     text("3") + end) +
                       heading(instruction(" = 3 \"x\" ") + separate + text("x") + end + intro),
                   {p(begin + instruction(" IF ") + begin + instruction(" PAGE ") + separate +
                      text("3") + end + end),
                    heading(text("x") + intro)}},
        field_case{"a field begun in a paragraph, ending in a table after the cut",
                   p(toc_begins + text("Introduction 1")) + heading(intro) +
                       cell_table(p(text("in a cell") + end)) + p(text("after")),
                   {p(toc_begins + text("Introduction 1") + end),
                    heading(intro) + cell_table(p(text("in a cell"))) + p(text("after"))}},
        field_case{"a field begun in a table cell ends in the table's last paragraph",
                   p(text("before")) +
                       cell_table(p(toc_begins + text("Introduction 1")) + p(text("Methods 2"))) +
                       heading(end + intro),
                   {p(text("before")) + cell_table(p(toc_begins + text("Introduction 1")) +
                                                   p(text("Methods 2") + end)),
                    heading(intro)}},
        field_case{
            "a field across three parts: the middle one holds only its text",
            p(toc_begins + text("Introduction 1")) + heading(intro) + p(text("Methods 2")) +
                heading(end + text("Methods")) + p(text("body")),
            {p(toc_begins + text("Introduction 1") + end), heading(intro) + p(text("Methods 2")),
             heading(text("Methods")) + p(text("body"))}},
        field_case{"a text box's own field is no field of the body, nor its paragraph the last",
                   p(toc_begins) + with_text_box(text("Introduction 1")) + heading(end + intro),
                   {p(toc_begins) + with_text_box(text("Introduction 1"), end), heading(intro)}},
        field_case{
            "a field of a text box's story never ends the body's",
            p(toc_begins) + with_vml_text_box(text("Introduction 1")) + heading(end + intro),
            {p(toc_begins) + with_vml_text_box(text("Introduction 1"), end), heading(intro)}},
        field_case{
            "a part ending in alternatives ends the field before them, in neither copy",
            p(toc_begins + text("Introduction 1")) + alternatives(p(text("Methods 2"))) +
                heading(end + intro),
            {p(toc_begins + text("Introduction 1") + end) + alternatives(p(text("Methods 2"))),
             heading(intro)}},
        field_case{"a part ending after the field's paragraph, in markers, ends it there",
                   p(toc_begins + text("Introduction 1")) +
                       "<w:bookmarkStart w:id=\"1\" w:name=\"intro\"/>" + heading(end + intro) +
                       "<w:bookmarkEnd w:id=\"1\"/>",
                   {p(toc_begins + text("Introduction 1") + end) +
                        "<w:bookmarkStart w:id=\"1\" w:name=\"intro\"/>",
                    heading(intro) + "<w:bookmarkEnd w:id=\"1\"/>"},
                   // The bookmark's start goes with the heading.
                   std::vector<std::string>{p(toc_begins + text("Introduction 1") + end),
                                            "<w:bookmarkStart w:id=\"1\" w:name=\"intro\"/>" +
                                                heading(intro) + "<w:bookmarkEnd w:id=\"1\"/>"}},
        field_case{
            "a cross-reference to another part, standing alone, is its result alone",
            p(text("see ") + begin + instruction(" REF intro \\h ") + separate +
              text("Introduction")) +
                heading("<w:bookmarkStart w:id=\"1\" w:name=\"intro\"/>" + end + intro +
                        "<w:bookmarkEnd w:id=\"1\"/>"),
            {p(text("see ") + begin + instruction(" REF intro \\h ") + separate +
               text("Introduction") + end),
             heading("<w:bookmarkStart w:id=\"1\" w:name=\"intro\"/>" + intro +
                     "<w:bookmarkEnd w:id=\"1\"/>")},
            std::vector<std::string>{p(text("see ") + "<w:r/><w:r/><w:r/>" + text("Introduction")),
                                     heading("<w:bookmarkStart w:id=\"1\" w:name=\"intro\"/>" +
                                             intro + "<w:bookmarkEnd w:id=\"1\"/>")}},
        field_case{"an index begun in the paragraph that ends a section, its entries in the next",
                   section_end(begin + instruction(" INDEX ") + separate) +
                       section_end(text("a, 4")) + p(end),
                   {section_end_out(begin + instruction(" INDEX ") + separate + end),
                    section_end_out(text("a, 4")), "<w:p/>"},
                   // Each part ends with its own section's properties.
                   std::vector<std::string>{
                       section_end_out(begin + instruction(" INDEX ") + separate + end) +
                           section_properties_out,
                       section_end_out(text("a, 4")) + section_properties_out, "<w:p/>"},
                   document::break_kind::section},
        field_case{"a field ending in a paragraph that starts a new page",
                   p(toc_begins + text("Introduction 1")) + new_page(end + intro),
                   {p(toc_begins + text("Introduction 1") + end), new_page(intro)},
                   std::nullopt,
                   document::break_kind::page},
        field_case{"a part ending in a paragraph written in pieces",
                   p(toc_begins + long_text) + heading(end + intro),
                   {p(toc_begins + long_text + end), heading(intro)}},
        field_case{"a tail in a paragraph written in pieces",
                   p(toc_begins + text("Introduction 1")) + heading(long_text + end + intro),
                   {p(toc_begins + text("Introduction 1") + end), heading(long_text + intro)}},
        field_case{"fields that no cut crosses, and a stray end, stay as they are",
                   p(toc_begins + text("Introduction 1") + end) + heading(end + intro) +
                       p(begin + instruction(" PAGE ") + end) + heading(text("Methods")),
                   {p(toc_begins + text("Introduction 1") + end),
                    heading(end + intro) + p(begin + instruction(" PAGE ") + end),
                    heading(text("Methods"))}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

}  // namespace
}  // namespace quirelane::engine
