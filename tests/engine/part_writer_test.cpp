// What a part holds: the source's main part with its body replaced by the part's elements and
// the body's own section properties, every section made continuous.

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

}  // namespace
}  // namespace quirelane::engine
