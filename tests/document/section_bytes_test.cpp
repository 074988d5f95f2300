// Sections made continuous on an element's bytes come out as the tree's edit makes them (the
// same document after canonicalisation), every other byte as it was; a shape the byte edit does
// not read is left to the tree.

#include "document/wordml/section_bytes.h"

#include <gtest/gtest.h>
#include <libxml/c14n.h>

#include "document/wordml/section_properties.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"

namespace quirelane::document {
namespace {

const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string in_body(const std::string& element) {
    return "<w:document xmlns:w=\"" + w + "\" xmlns:x=\"urn:x\"><w:body>" + element +
           "</w:body></w:document>";
}

std::string canonical(xmlDoc* doc) {
    xmlChar* text = nullptr;
    const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &text);
    const xml_char_ptr owned(text);
    return size < 0 ? "" : std::string(reinterpret_cast<const char*>(text), size);
}

// The element with its sections made continuous by the tree's edit, canonical.
std::string as_the_tree_edits(const std::string& element) {
    const auto doc = parse_xml(in_body(element), "d.xml");
    xmlNode* body = xmlDocGetRootElement(doc.get())->children;
    make_sections_continuous(body->children, w);
    return canonical(doc.get());
}

struct bytes_case {
    const char* what;
    std::string element;
};

void PrintTo(const bytes_case& c, std::ostream* os) { *os << c.what; }

class sections_on_bytes : public ::testing::TestWithParam<bytes_case> {};

TEST_P(sections_on_bytes, come_out_as_the_tree_makes_them) {
    const std::string& element = GetParam().element;
    const auto edited = sections_made_continuous(element, "w");
    ASSERT_TRUE(edited);
    const auto doc = parse_xml(in_body(*edited), "d.xml");
    EXPECT_EQ(canonical(doc.get()), as_the_tree_edits(element)) << *edited;
}

INSTANTIATE_TEST_SUITE_P(
    cases, sections_on_bytes,
    ::testing::Values(
        bytes_case{"self_closing", "<w:p><w:pPr><w:sectPr w:rsidR=\"1\" /></w:pPr></w:p>"},
        bytes_case{"type_replaced",
                   "<w:p><w:pPr><w:sectPr><w:pgSz w:w='1'/><w:type "
                   "w:val='nextPage' x:a=\"v>\"/></w:sectPr></w:pPr></w:p>"},
        bytes_case{"type_without_value", "<w:sectPr><w:type x:a='1' ></w:type></w:sectPr>"},
        bytes_case{"after_references_and_note_properties",
                   "<w:sectPr>\n <w:headerReference w:type=\"default\" w:id=\"r1\"/>\n "
                   "<w:footerReference w:id=\"r2\"></w:footerReference><w:pgSz/>"
                   "<w:endnotePr><w:numFmt w:val=\"x\"/></w:endnotePr>\n <w:cols/>\n</w:sectPr>"},
        bytes_case{"first_before_text_and_comments",
                   "<w:sectPr>\n<!-- <w:type/> --><?pi <w:sectPr/> ?><w:pgSz/></w:sectPr>"},
        bytes_case{"empty_with_end_tag", "<w:sectPr></w:sectPr>"},
        bytes_case{"only_a_direct_type_counts",
                   "<w:sectPr><x:e><w:type w:val=\"a\"/></x:e><w:pgSz/></w:sectPr>"},
        bytes_case{"recorded_change_inside",
                   "<w:p><w:pPr><w:sectPr><w:footnotePr/><w:sectPrChange w:id=\"1\"><w:sectPr>"
                   "<w:type w:val=\"oddPage\"/></w:sectPr></w:sectPrChange></w:sectPr></w:pPr>"
                   "</w:p>"},
        bytes_case{"markup_as_text_is_left",
                   "<w:p><w:r><w:t><![CDATA[<w:sectPr/>]]>&lt;w:sectPr/&gt;</w:t></w:r>"
                   "<w:pPr><w:sectPr/></w:pPr></w:p>"},
        bytes_case{"other_prefixes_left", "<w:p><x:sectPr/><w:pPr><w:sectPr/></w:pPr></w:p>"}),
    [](const auto& info) { return std::string(info.param.what); });

// Namespaces declared inside the element, or a second attribute called val, may bind names the
// bytes cannot tell: the tree edits such an element.
TEST(sections_on_bytes_of, unusual_shapes_are_left_to_the_tree) {
    for (const std::string element : {"<w:p xmlns:v=\"urn:v\"><w:pPr><w:sectPr/></w:pPr></w:p>",
                                      "<w:p><w:pPr><w:sectPr xmlns:w=\"urn:other\"/></w:pPr></w:p>",
                                      "<w:sectPr><w:type x:val=\"a\" w:val=\"b\"/></w:sectPr>"}) {
        EXPECT_FALSE(sections_made_continuous(element, "w")) << element;
    }
    EXPECT_FALSE(sections_made_continuous("<w:sectPr/>", ""));
}

}  // namespace
}  // namespace quirelane::document
