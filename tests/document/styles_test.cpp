#include "document/styles.h"

#include <gtest/gtest.h>

#include "document/style_list.h"
#include "document/wordml_document.h"
#include "support/test_package.h"

namespace quirelane::document {
namespace {

using test::para;
using test::temp_dir;

TEST(display_style_name, capitalises_the_built_ins_stored_in_lower_case) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"heading 1", "Heading 1"},   {"heading 9", "Heading 9"}, {"caption", "Caption"},
        {"header", "Header"},         {"footer", "Footer"},       {"Normal", "Normal"},
        {"heading 10", "heading 10"}, {"toc 1", "toc 1"},         {"Heading 1", "Heading 1"},
        {"title", "title"},
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(display_style_name(stored), shown) << stored;
}

const std::vector<std::pair<std::string, std::string>> styles = {
    {"Normal", "Normal"}, {"Heading1", "heading 1"}, {"Title", "Title"}};

std::vector<std::string> list_for(
    const std::string& body, const std::vector<std::pair<std::string, std::string>>& s = styles,
    const test::zip_entries& extra = {}) {
    temp_dir dir;
    test::write_docx(dir / "in.docx", body, s, extra);
    return read_style_list(dir / "in.docx");
}

TEST(style_id_for_display_name, takes_the_first_style_of_that_name_else_drops_the_spaces) {
    const std::vector<style> styles = {
        {"Normal", "Normal", "paragraph", true},
        {"berschrift1", "Heading 1", "paragraph", false},
        {"Second", "Heading 1", "paragraph", false},
        {"NoName", std::nullopt, "paragraph", false},
    };
    EXPECT_EQ(style_id_for_display_name(styles, "Heading 1"), "berschrift1");
    EXPECT_EQ(style_id_for_display_name(styles, "Heading 2"), "Heading2");
    EXPECT_EQ(style_id_for_display_name(styles, "a\tb c"), "a\tbc");
    EXPECT_EQ(style_id_for_display_name(styles, ""), "");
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

TEST(wordml_document, finds_the_main_part_through_the_package_relationships) {
    temp_dir dir;
    test::write_docx(dir / "in.docx", para("a"), styles);
    auto entries = test::read_zip(dir / "in.docx");
    for (auto& [name, bytes] : entries) {
        if (name == "word/document.xml") name = "word/document2.xml";
        if (name == "_rels/.rels") {
            bytes.replace(bytes.find("word/document.xml"), 17, "/word/document2.xml");
        }
        if (name == "word/_rels/document.xml.rels") name = "word/_rels/document2.xml.rels";
    }
    test::write_zip(dir / "in.docx", entries);
    const auto doc = wordml_document::open(dir / "in.docx", {});
    EXPECT_EQ(doc.main_part().name, "word/document2.xml");
    EXPECT_EQ(doc.styles().size(), 3u);
    EXPECT_EQ(read_style_list(dir / "in.docx"), (std::vector<std::string>{"Normal"}));
}

TEST(wordml_document, reads_strict_documents_in_their_namespace) {
    const std::filesystem::path strict = test::corpus_dir / "word2013_strict_ooxml_headings.docx";
    if (!std::filesystem::exists(strict))
        GTEST_SKIP() << "no shared corpus at " << test::corpus_dir;
    int body_elements = 0;
    const auto doc = wordml_document::open(strict, [&](xmlNode*, std::string_view ns) {
        EXPECT_EQ(ns, "http://purl.oclc.org/ooxml/wordprocessingml/main");
        ++body_elements;
    });
    EXPECT_EQ(doc.main_namespace(), "http://purl.oclc.org/ooxml/wordprocessingml/main");
    EXPECT_GT(body_elements, 0);
    const auto names = read_style_list(strict);
    EXPECT_NE(std::find(names.begin(), names.end(), "Heading 1"), names.end());
}

TEST(wordml_document, keeps_styles_in_stored_order_with_display_names) {
    temp_dir dir;
    test::write_docx(dir / "in.docx", para("a"),
                     {{"Normal", "Normal"}, {"Heading2", "heading 2"}, {"Heading1", "heading 1"}});
    const auto doc = wordml_document::open(dir / "in.docx", {});
    ASSERT_EQ(doc.styles().size(), 3u);
    EXPECT_EQ(doc.styles()[1].id, "Heading2");
    EXPECT_EQ(doc.styles()[1].name, "Heading 2");
    EXPECT_TRUE(doc.styles()[0].is_default);
}

}  // namespace
}  // namespace quirelane::document
