// Hostile and broken XML in the parts that are parsed: every DTD is refused before any of its
// declarations is read, and every other fault is reported with the parser's message and line.

#include <gtest/gtest.h>
#include <libxml/parserInternals.h>

#include "document/error.h"
#include "document/xml/xml_parser.h"
#include "support/case_names.h"
#include "support/hostile_fixtures.h"
#include "support/test_package.h"

namespace quirelane::test {
namespace {

class refused_xml_part : public ::testing::TestWithParam<hostile_fixture> {};

TEST_P(refused_xml_part, fails_with_the_parser_message_and_line) {
    const hostile_fixture& f = GetParam();
    temp_dir dir;
    ::testing::internal::CaptureStderr();
    const split_outcome o = split_bytes(dir.path(), f.bytes);
    // The description is the only report: libxml2 prints nothing of its own.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    ASSERT_TRUE(o.run_error.has_value())
        << "the run finished with " << o.parts.value_or(-1) << " parts";
    EXPECT_TRUE(says_in_order(*o.run_error, f.expected)) << *o.run_error;
    // The main part is streamed to list the styles, not built into a tree: same rules, same words.
    ASSERT_TRUE(o.styles_error.has_value());
    EXPECT_TRUE(says_in_order(*o.styles_error, f.expected)) << *o.styles_error;
    // One line, readable in an error box, without advice meant for programmers.
    EXPECT_EQ(o.run_error->find('\n'), std::string::npos) << *o.run_error;
    EXPECT_EQ(o.run_error->find("XML_PARSE"), std::string::npos) << *o.run_error;
    EXPECT_TRUE(o.written.empty());
    EXPECT_TRUE(o.source_unchanged);
}

INSTANTIATE_TEST_SUITE_P(hostile, refused_xml_part, ::testing::ValuesIn(refused_xml()),
                         [](const auto& info) { return test::identifier(info.param.name); });

// Whatever else in the process loads an external entity gets nothing once a part was parsed.
TEST(xml_parser_guard, external_entity_loader_denies_everything) {
    document::parse_xml("<a/>", "a.xml");
    document::xml_parser_ctxt_ptr ctxt(xmlNewParserCtxt());
    xmlParserInputPtr input = xmlLoadExternalEntity("file:///etc/hostname", nullptr, ctxt.get());
    EXPECT_EQ(input, nullptr);
    if (input) xmlFreeInputStream(input);
}

// Streaming stops at the DOCTYPE too, before the SAX callbacks see the element after it.
TEST(xml_parser_guard, streaming_refuses_a_doctype_before_any_element) {
    int elements = 0;
    xmlSAXHandler sax{};
    sax.startElementNs = [](void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int,
                            const xmlChar**, int, int,
                            const xmlChar**) { ++*static_cast<int*>(document::stream_user(ctx)); };
    std::string_view part = "<!DOCTYPE a [<!ENTITY x \"y\">]>\n<a>&x;</a>";
    const document::piece_source one_piece = [&part](std::string_view& piece) {
        piece = part;
        part = {};
        return !piece.empty();
    };
    try {
        document::stream_xml(one_piece, "p.xml", sax, &elements);
        FAIL() << "no error";
    } catch (const error& e) {
        EXPECT_STREQ(e.what(), "p.xml line 1: DTD declarations are not allowed");
    }
    EXPECT_EQ(elements, 0);
}

}  // namespace
}  // namespace quirelane::test
