#include "engine/part_writer.h"

#include <gtest/gtest.h>

#include "engine/split_run.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

using test::body_inner_xml;
using test::para;
using test::read_entry;
using test::temp_dir;

// Splits `body` at Heading 1 and returns the bodies of the parts in order.
std::vector<std::string> part_bodies(const std::string& body) {
    temp_dir dir;
    test::write_docx(dir / "in.docx", body, {{"Normal", "Normal"}, {"Heading1", "heading 1"}});
    const std::atomic<bool> is_running{true};
    test::recording_receiver r;
    run_process(test::run_request(dir / "in.docx", "Heading 1", dir.path(), is_running, r));
    if (r.failure) ADD_FAILURE() << *r.failure;
    std::vector<std::string> bodies;
    for (const auto& name : test::file_names(dir.path())) {
        if (name == "in.docx") continue;
        bodies.push_back(body_inner_xml(read_entry(dir / name, "word/document.xml")));
    }
    return bodies;
}

TEST(part_writer, section_ending_paragraphs_become_continuous_and_keep_their_settings) {
    const std::string ending =
        "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId9\"/>"
        "<w:type w:val=\"nextPage\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:cols w:num=\"2\"/>"
        "</w:sectPr></w:pPr></w:p>";
    const std::string ending_out =
        "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId9\"/>"
        "<w:type w:val=\"continuous\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:cols w:num=\"2\"/>"
        "</w:sectPr></w:pPr></w:p>";
    const std::string final_in =
        "<w:sectPr><w:footnotePr><w:pos w:val=\"beneathText\"/></w:footnotePr><w:pgSz/></w:sectPr>";
    const std::string final_out =
        "<w:sectPr><w:footnotePr><w:pos w:val=\"beneathText\"/></w:footnotePr>"
        "<w:type w:val=\"continuous\"/><w:pgSz/></w:sectPr>";

    const auto bodies =
        part_bodies(para("A", "Heading1") + ending + para("B", "Heading1") + para("b") + final_in);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], para("A", "Heading1") + ending_out + final_out);
    // The last part carries the final section properties once.
    EXPECT_EQ(bodies[1], para("B", "Heading1") + para("b") + final_out);
}

TEST(part_writer, recorded_changes_of_the_final_section_properties_become_continuous_too) {
    const std::string final_in =
        "<w:sectPr><w:pgSz/><w:sectPrChange w:id=\"1\" w:author=\"a\"><w:sectPr><w:pgSz/>"
        "</w:sectPr></w:sectPrChange></w:sectPr>";
    const std::string final_out =
        "<w:sectPr><w:type w:val=\"continuous\"/><w:pgSz/><w:sectPrChange w:id=\"1\" "
        "w:author=\"a\"><w:sectPr><w:type w:val=\"continuous\"/><w:pgSz/></w:sectPr>"
        "</w:sectPrChange></w:sectPr>";
    const auto bodies = part_bodies(para("A", "Heading1") + para("B", "Heading1") + final_in);
    EXPECT_EQ(bodies, (std::vector<std::string>{para("A", "Heading1") + final_out,
                                                para("B", "Heading1") + final_out}));
}

TEST(part_writer, a_source_without_final_section_properties_gives_just_the_batch) {
    const auto bodies = part_bodies(para("A", "Heading1") + para("a") + para("B", "Heading1"));
    EXPECT_EQ(bodies,
              (std::vector<std::string>{para("A", "Heading1") + para("a"), para("B", "Heading1")}));
}

TEST(part_writer, every_body_level_section_properties_stays_with_the_last_one_last) {
    // Not valid, but seen: section properties in the middle of the body. They stay in every
    // part, and the batch goes before the last of them.
    const auto bodies = part_bodies(para("A", "Heading1") + "<w:sectPr><w:cols/></w:sectPr>" +
                                    para("B", "Heading1") + "<w:sectPr/>");
    const std::string middle = "<w:sectPr><w:type w:val=\"continuous\"/><w:cols/></w:sectPr>";
    const std::string last = "<w:sectPr><w:type w:val=\"continuous\"/></w:sectPr>";
    EXPECT_EQ(bodies, (std::vector<std::string>{middle + para("A", "Heading1") + last,
                                                middle + para("B", "Heading1") + last}));
}

TEST(part_writer, title_text_is_all_character_data_of_the_first_non_empty_paragraph) {
    temp_dir dir;
    const std::string body =
        "<w:tbl><w:tr><w:tc>" + para("Table text") + "</w:tc></w:tr></w:tbl>" + para(" ") +
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> SEQ x "
        "</w:instrText>"
        "</w:r><w:del w:id=\"1\" w:author=\"a\"><w:r><w:delText>Old </w:delText></w:r></w:del>"
        "<w:r><w:t>New</w:t></w:r></w:p>";
    test::write_docx(dir / "in.docx", body);
    const auto source = read_run_source(dir / "in.docx", "Heading 1");
    const part_writer writer(source);
    const std::span<const body_element> elements = source.elements;
    EXPECT_EQ(writer.title_text(elements), "SEQ x Old New");
    EXPECT_EQ(writer.file_name(elements, 2), "02_SEQ_x_Old_New.docx");
    EXPECT_EQ(writer.title_text(elements.first(2)), "");
}

// Only the paragraphs that can name their part carry a title: the first non-empty one after
// each cut, and any empty ones before it.
TEST(part_writer, each_part_is_named_by_its_own_first_non_empty_paragraph) {
    temp_dir dir;
    test::write_docx(dir / "in.docx",
                     para("Intro") + para("intro text") + para(" ", "Heading1") + para("") +
                         para("First") + para("more") + para("Second", "Heading1"),
                     {{"Normal", "Normal"}, {"Heading1", "heading 1"}});
    const auto source = read_run_source(dir / "in.docx", "Heading 1");
    std::vector<std::string> titles;
    for (const body_element& el : source.elements) titles.push_back(el.title_text);
    EXPECT_EQ(titles, (std::vector<std::string>{"Intro", "", "", "", "First", "", "Second"}));
    const std::atomic<bool> is_running{true};
    std::vector<std::string> names;
    test::recording_receiver r;
    plan_process(test::run_request(dir / "in.docx", "Heading 1", dir.path(), is_running, r),
                 [&](const std::string& name) { names.push_back(name); });
    EXPECT_EQ(names,
              (std::vector<std::string>{"01_Intro.docx", "02_First.docx", "03_Second.docx"}));
}

}  // namespace
}  // namespace quirelane::engine
