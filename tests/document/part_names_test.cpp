#include "document/package/part_names.h"

#include <gtest/gtest.h>

#include "support/case_names.h"

namespace quirelane::document {
namespace {

// An empty source stands for the package itself, whose targets resolve from the root. An empty
// resolved name means that the target climbs out of the package.
struct target_case {
    const char* source;
    const char* target;
    const char* resolved;
};

// What ctest shows of a case.
void PrintTo(const target_case& c, std::ostream* out) {
    *out << '"' << c.target << "\" from \"" << c.source << "\" gives \"" << c.resolved << '"';
}

class resolve_part_target_test : public ::testing::TestWithParam<target_case> {};

// From word/sub/part.xml the folder is word/sub, so ../media/a.png goes up to word and gives
// word/media/a.png. A leading slash ignores the source's folder.
TEST_P(resolve_part_target_test, resolves_against_the_source_parts_folder) {
    EXPECT_EQ(resolve_part_target(GetParam().source, GetParam().target), GetParam().resolved);
}

INSTANTIATE_TEST_SUITE_P(
    cases, resolve_part_target_test,
    ::testing::Values(target_case{"", "word/document.xml", "word/document.xml"},
                      target_case{"", "/word/document2.xml", "word/document2.xml"},
                      target_case{"", "./word/document.xml", "word/document.xml"},
                      target_case{"word/document.xml", "styles.xml", "word/styles.xml"},
                      target_case{"word/document.xml", "/customXml/item1.xml",
                                  "customXml/item1.xml"},
                      target_case{"word/sub/part.xml", "../media/a.png", "word/media/a.png"},
                      target_case{"word/document.xml", "../../outside.xml", ""},
                      target_case{"", "../x.xml", ""}),
    [](const auto& info) {
        return test::case_name(info.index,
                               std::string(info.param.source) + " " + info.param.target);
    });

// The package's own name is empty, so the same pattern of folder, _rels/, name and .rels yields
// _rels/.rels.
TEST(relationships_part_of, names_the_rels_part_beside_the_part) {
    EXPECT_EQ(relationships_part_of(""), "_rels/.rels");
    EXPECT_EQ(relationships_part_of("word/document.xml"), "word/_rels/document.xml.rels");
    EXPECT_EQ(relationships_part_of("document.xml"), "_rels/document.xml.rels");
}

// Folded names are compared with each other, which leaves open which case they are folded to.
TEST(fold_part_name, compares_ascii_case_insensitively) {
    EXPECT_EQ(fold_part_name("Word/Document.XML"), fold_part_name("word/document.xml"));
    EXPECT_NE(fold_part_name("word/a.xml"), fold_part_name("word/b.xml"));
}

}  // namespace
}  // namespace quirelane::document
