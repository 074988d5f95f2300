// Making sections continuous: where a new w:type goes among the other section properties.

#include "document/wordml/section_properties.h"

#include <gtest/gtest.h>

#include "document/xml/xml_parser.h"
#include "support/case_names.h"
#include "support/test_package.h"

namespace quirelane::document {
namespace {

// Format 0 adds no indentation, so the result can be compared as one exact string. The text is
// copied out before the buffer is freed on return.
std::string serialise(xmlNode* node) {
    xml_buffer_ptr buf(xmlBufferCreate());
    xmlNodeDump(buf.get(), node->doc, node, 0, 0);
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buf.get())));
}

// The fragments in and out use the prefix w without declaring it; the test adds the declaration to
// both.
struct section_case {
    const char* what;
    std::string in;
    std::string out;
};

// What ctest shows of a case.
void PrintTo(const section_case& c, std::ostream* out) { *out << c.what; }

class section_continuous_test : public ::testing::TestWithParam<section_case> {};

TEST_P(section_continuous_test, places_the_type_where_the_schema_puts_it) {
    const std::string decl = std::string(" xmlns:w=\"") + test::w_ns + "\"";
    // Declare the namespace on the root element of the case.
    std::string in = GetParam().in;
    // The first space, slash or closing bracket ends the root's name. In <w:sectPr/> that is
    // position 9, which gives <w:sectPr xmlns:w="..."/>.
    const auto name_end = in.find_first_of(" />");
    in.insert(name_end, decl);
    auto doc = parse_xml(in, "case.xml");
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // The tree is changed in place, so root stays valid and is what gets serialised.
    make_section_continuous(root);
    std::string expected = GetParam().out;
    // The declaration goes to the same place here, because libxml2 writes namespace declarations
    // right after the element name.
    expected.insert(expected.find_first_of(" />"), decl);
    EXPECT_EQ(serialise(root), expected) << GetParam().what;
}

// The schema orders these children as header and footer references, footnotePr, endnotePr, type,
// then pgSz and the rest. The new type therefore goes after whichever of the first group are
// present, or first of all. An existing type keeps its place and gets a new value, so no second
// one appears.
INSTANTIATE_TEST_SUITE_P(
    cases, section_continuous_test,
    ::testing::Values(
        section_case{"empty", "<w:sectPr/>", "<w:sectPr><w:type w:val=\"continuous\"/></w:sectPr>"},
        section_case{"first child when no reference or note properties",
                     "<w:sectPr><w:pgSz w:w=\"1\"/><w:cols/></w:sectPr>",
                     "<w:sectPr><w:type w:val=\"continuous\"/><w:pgSz w:w=\"1\"/><w:cols/>"
                     "</w:sectPr>"},
        section_case{"after header and footer references",
                     "<w:sectPr><w:headerReference w:id=\"1\"/><w:footerReference w:id=\"2\"/>"
                     "<w:pgSz/></w:sectPr>",
                     "<w:sectPr><w:headerReference w:id=\"1\"/><w:footerReference w:id=\"2\"/>"
                     "<w:type w:val=\"continuous\"/><w:pgSz/></w:sectPr>"},
        section_case{"after footnote and endnote properties",
                     "<w:sectPr><w:footnotePr/><w:endnotePr/><w:pgSz/></w:sectPr>",
                     "<w:sectPr><w:footnotePr/><w:endnotePr/><w:type w:val=\"continuous\"/>"
                     "<w:pgSz/></w:sectPr>"},
        section_case{"replaces an existing value in place",
                     "<w:sectPr><w:headerReference/><w:type w:val=\"oddPage\"/><w:pgSz/>"
                     "</w:sectPr>",
                     "<w:sectPr><w:headerReference/><w:type w:val=\"continuous\"/><w:pgSz/>"
                     "</w:sectPr>"},
        section_case{"a type without a value gets one", "<w:sectPr><w:type/></w:sectPr>",
                     "<w:sectPr><w:type w:val=\"continuous\"/></w:sectPr>"}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

// A default namespace does not apply to attributes, so an unprefixed val would be in no namespace.
// The new element can use the default, but its attribute needs a prefix, declared here on the
// element itself.
TEST(section_continuous, declares_a_prefix_where_the_namespace_is_the_default) {
    auto doc =
        parse_xml(std::string("<sectPr xmlns=\"") + test::w_ns + "\"><pgSz/></sectPr>", "case.xml");
    xmlNode* root = xmlDocGetRootElement(doc.get());
    make_section_continuous(root);
    EXPECT_EQ(serialise(root), std::string("<sectPr xmlns=\"") + test::w_ns +
                                   "\"><type xmlns:w=\"" + test::w_ns +
                                   "\" w:val=\"continuous\"/><pgSz/></sectPr>");
}

}  // namespace
}  // namespace quirelane::document
