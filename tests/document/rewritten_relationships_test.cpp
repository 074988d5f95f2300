// Relationships parts rewritten for a part: relationships dropped, given new targets, or added,
// to a part that may have been rewritten already.

#include "document/wordml/rewritten_relationships.h"

#include <gtest/gtest.h>

#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"

namespace quirelane::document {
namespace {

// A relationships part read with its text, as the manifest reads it.
part_relationships read_with_text(const std::string& xml) {
    const xml_doc_ptr doc = parse_xml(xml, "word/_rels/document.xml.rels");
    part_relationships read;
    std::size_t child = 0;
    for (xmlNode* c = xmlDocGetRootElement(doc.get())->children; c; c = c->next, ++child) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const auto get = [&](const char* name) {
            const xml_char_ptr v(xmlGetProp(c, as_xml(name)));
            return std::string(as_view(v.get()));
        };
        relationship r;
        r.id = get("Id");
        r.type = get("Type");
        r.target = get("Target");
        r.external = get("TargetMode") == "External";
        r.child = child;
        read.relationships.push_back(r);
    }
    read.text = split_at_root_children(doc.get(), "word/_rels/document.xml.rels");
    return read;
}

TEST(rewritten_relationships, a_new_target_keeps_the_relationships_place_id_and_type) {
    const std::string open =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<pr:Relationships xmlns:pr=\"http://schemas.openxmlformats.org/package/2006/"
        "relationships\">";
    const std::string image = "<pr:Relationship Id=\"rId1\" Type=\"i\" Target=\"media/a.png\"/>";
    const std::string web =
        "<pr:Relationship Id=\"rId4\" Type=\"h\" Target=\"https://example.com/\" "
        "TargetMode=\"External\"/>";
    const part_relationships read = read_with_text(
        open + image +
        "<pr:Relationship Id=\"rId2\" Type=\"s\" Target=\"ch 1.docx\" TargetMode=\"External\"/>"
        "<pr:Relationship Id=\"rId3\" Type=\"h\" Target=\"b.docx\" TargetMode=\"External\"/>" +
        web + "</pr:Relationships>");
    const auto text = rewritten_relationships(
        read, {true, true, false, true}, {{"rIdPart1", "h", "02_B.docx", true}},
        "word/_rels/document.xml.rels",
        {std::nullopt, "../docs/ch 1.docx", "../docs/b.docx", std::nullopt});
    ASSERT_TRUE(text);
    // The dropped one's target does not bring it back.
    EXPECT_EQ(*text, open + image +
                         "<pr:Relationship Id=\"rId2\" Type=\"s\" Target=\"../docs/ch 1.docx\" "
                         "TargetMode=\"External\"/>" +
                         web +
                         "<pr:Relationship Id=\"rIdPart1\" Type=\"h\" Target=\"02_B.docx\" "
                         "TargetMode=\"External\"/></pr:Relationships>");
    // Nothing dropped, added or given a target: nothing to write.
    EXPECT_FALSE(rewritten_relationships(read, {true, true, true, true}, {},
                                         "word/_rels/document.xml.rels",
                                         {std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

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
