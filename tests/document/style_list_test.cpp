#include "document/style_list.h"

#include <gtest/gtest.h>

#include "support/test_package.h"

namespace quirelane::document {
namespace {

using test::para;
using test::temp_dir;

const std::vector<std::pair<std::string, std::string>> styles = {
    {"Normal", "Normal"}, {"Heading1", "heading 1"}, {"Title", "Title"}};

std::vector<std::string> list_for(
    const std::string& body, const std::vector<std::pair<std::string, std::string>>& s = styles,
    const test::zip_entries& extra = {}) {
    temp_dir dir;
    test::write_docx(dir / "in.docx", body, s, extra);
    return read_style_list(dir / "in.docx");
}

TEST(read_style_list, lists_each_used_name_once_in_code_point_order) {
    EXPECT_EQ(list_for(para("t", "Title") + para("a", "Normal") + para("h", "Heading1") +
                       para("h2", "Heading1") + para("h3", "Heading1")),
              (std::vector<std::string>{"Heading 1", "Normal", "Title"}));
}

TEST(read_style_list, unstyled_and_unknown_references_report_the_default_style) {
    EXPECT_EQ(list_for(para("plain") + para("x", "Missing")), (std::vector<std::string>{"Normal"}));
}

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
    const std::vector<std::pair<std::string, std::string>> cases = {
        {normal + body_text + plain, "Body Text"},
        {body_text + plain + normal, "Normal"},
        {normal + plain + strong, "Normal"},
    };
    for (const auto& [styles_part, listed] : cases) {
        SCOPED_TRACE(styles_part);
        temp_dir dir;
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

TEST(read_style_list, only_paragraphs_standing_in_the_body_count) {
    EXPECT_EQ(list_for(para("a", "Title") + "<w:tbl><w:tr><w:tc>" + para("x", "Heading1") +
                       "</w:tc></w:tr></w:tbl>"),
              (std::vector<std::string>{"Title"}));
}

TEST(read_style_list, a_document_without_paragraphs_gives_an_empty_list) {
    EXPECT_TRUE(list_for("").empty());
    EXPECT_TRUE(list_for("<w:sectPr/>").empty());
}

TEST(read_style_list, sorts_by_code_point) {
    EXPECT_EQ(list_for(para("a", "b") + para("a", "B") + para("a", "d1") + para("a", "E"),
                       {{"b", "beta"}, {"B", "Zeta"}, {"d1", "1st"}, {"E", "Émile"}}),
              (std::vector<std::string>{"1st", "Zeta", "beta", "Émile"}));
}

}  // namespace
}  // namespace quirelane::document
