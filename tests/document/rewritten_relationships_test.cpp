// Relationships added to a relationships part that may have been rewritten already.

#include "document/wordml/rewritten_relationships.h"

#include <gtest/gtest.h>

namespace quirelane::document {
namespace {

// The part binds its namespace to pr and has no default one, so an added element without that
// prefix would not be a relationship.
TEST(rewritten_relationships, added_ones_follow_those_a_part_has_under_its_prefix) {
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<pr:Relationships xmlns:pr=\"http://schemas.openxmlformats.org/package/2006/"
        "relationships\"><pr:Relationship Id=\"rId1\" Type=\"t\" Target=\"image1.png\"/>"
        "</pr:Relationships>";
    // The final true marks the target as external and comes out as TargetMode="External". The new
    // element goes after rId1, just before the closing tag.
    const std::string text = with_added_relationships(rels, {{"rIdPart1", "h", "02_B.docx", true}},
                                                      "word/_rels/footnotes.xml.rels");
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<pr:Relationships xmlns:pr=\"http://schemas.openxmlformats.org/package/2006/"
              "relationships\"><pr:Relationship Id=\"rId1\" Type=\"t\" Target=\"image1.png\"/>"
              "<pr:Relationship Id=\"rIdPart1\" Type=\"h\" Target=\"02_B.docx\" "
              "TargetMode=\"External\"/></pr:Relationships>");
    // The part is parsed even when there is nothing to add, so malformed text is an error and is
    // not passed through.
    EXPECT_THROW(with_added_relationships("<broken", {}, "r.rels"), error);
}

}  // namespace
}  // namespace quirelane::document
