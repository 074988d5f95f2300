// A part cut at its root's children and put together again with some of them.

#include "document/xml/part_text.h"

#include <gtest/gtest.h>

#include "document/xml/xml_parser.h"

namespace quirelane::document {
namespace {

// kept holds one flag for each child node of the root, in document order. Text and comments
// between elements count as children too.
struct split_case {
    const char* what;
    std::string part;
    std::vector<bool> kept;
    std::string rendered;
};
void PrintTo(const split_case& c, std::ostream* out) { *out << c.what; }

class part_text_split : public ::testing::TestWithParam<split_case> {};

TEST_P(part_text_split, gives_back_the_part_with_the_kept_children) {
    const split_case& c = GetParam();
    const xml_doc_ptr doc = parse_xml(c.part, "part.xml");
    const part_text text = split_at_root_children(doc.get(), "part.xml");
    // The flags must match the children one to one before they are passed to render.
    ASSERT_EQ(text.children.size(), c.kept.size());
    EXPECT_EQ(text.render(c.kept), c.rendered);
    // Keeping everything has to return the part byte for byte, declaration and line breaks
    // included.
    EXPECT_EQ(text.render(std::vector<bool>(c.kept.size(), true)), c.part);
}

const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// In the first case the children are p:a, a space, a comment and p:b, so the flags 1, 0, 0, 1 drop
// the space and the comment. The second has text like the splitter's marker outside the root,
// which must not be mistaken for a cut. With none kept, the root stays as a start and an end tag.
INSTANTIATE_TEST_SUITE_P(
    cases, part_text_split,
    ::testing::Values(
        split_case{"children of every kind",
                   decl + "<p:r xmlns:p=\"urn:p\" a=\"1\"><p:a/> <!--c--><p:b>t</p:b></p:r>",
                   {true, false, false, true},
                   decl + "<p:r xmlns:p=\"urn:p\" a=\"1\"><p:a/><p:b>t</p:b></p:r>"},
        split_case{"the marker already in comments around the root",
                   decl + "<!--quirelane kept children 8d41c7b2-->\n<r><a/><b/></r>\n"
                          "<!--quirelane kept children 8d41c7b2 1-->",
                   {false, true},
                   decl + "<!--quirelane kept children 8d41c7b2-->\n<r><b/></r>\n"
                          "<!--quirelane kept children 8d41c7b2 1-->"},
        split_case{"none kept", decl + "<r><a/></r>", {false}, decl + "<r></r>"}),
    [](const auto& info) { return std::to_string(info.index); });

// Both roots are in the same namespace. A default declaration gives no prefix at all, which is
// nullopt and not an empty string.
TEST(part_text, keeps_the_prefix_of_the_roots_namespace) {
    const xml_doc_ptr prefixed = parse_xml("<p:r xmlns:p=\"urn:p\"/>", "a");
    EXPECT_EQ(split_at_root_children(prefixed.get(), "a").root_prefix, "p");
    const xml_doc_ptr plain = parse_xml("<r xmlns=\"urn:p\"/>", "b");
    EXPECT_EQ(split_at_root_children(plain.get(), "b").root_prefix, std::nullopt);
}

}  // namespace
}  // namespace quirelane::document
