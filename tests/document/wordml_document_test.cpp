/*
 * Opens whole packages from disk and checks what reading them yields: the main part, its namespace
 * and its styles. Two tests first write a small document into a temporary folder; the strict one
 * reads a shared corpus file and is skipped where that is absent. Where the style list is checked
 * too, it comes from a separate read of the same file.
 */
#include "document/wordml/wordml_document.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "document/wordml/style_list.h"
#include "support/test_package.h"

namespace quirelane::document {
namespace {

using test::para;
using test::temp_dir;

const std::vector<std::pair<std::string, std::string>> styles = {
    {"Normal", "Normal"}, {"Heading1", "heading 1"}, {"Title", "Title"}};

TEST(wordml_document, finds_the_main_part_through_the_package_relationships) {
    temp_dir dir;
    test::write_docx(dir / "in.docx", para("a"), styles);
    auto entries = test::read_zip(dir / "in.docx");
    for (auto& [name, bytes] : entries) {
        // The main part and its relationships part are renamed together, since a part's
        // relationships are looked up by its name.
        if (name == "word/document.xml") name = "word/document2.xml";
        if (name == "_rels/.rels") {
            // 17 is the length of "word/document.xml"; the new target's leading slash makes it
            // resolve from the package root.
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
    // Counted so that the namespace check in the callback cannot pass merely because no element
    // was visited.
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
    // Heading2 was written before Heading1, so index 1 tells stored order from sorted order.
    EXPECT_EQ(doc.styles()[1].id, "Heading2");
    EXPECT_EQ(doc.styles()[1].name, "Heading 2");
    EXPECT_TRUE(doc.styles()[0].is_default);
}

}  // namespace
}  // namespace quirelane::document
