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
    // The list alone reads less of the part than the census, and fails in the same words.
    EXPECT_EQ(o.census_error, o.styles_error);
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

// The events of a streamed part, written out: elements with their attributes, and text.
void record_start(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
                  const xmlChar**, int nb_attributes, int, const xmlChar** attributes) {
    std::string& seen = *static_cast<std::string*>(document::stream_user(ctx));
    seen += '<';
    seen += reinterpret_cast<const char*>(localname);
    for (int i = 0; i < nb_attributes; ++i) {
        const xmlChar** a = attributes + 5 * i;
        seen += ' ';
        seen += reinterpret_cast<const char*>(a[0]);
        seen += '=';
        seen.append(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3]));
    }
    seen += '>';
}

void record_end(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    *static_cast<std::string*>(document::stream_user(ctx)) += "</>";
}

void record_text(void* ctx, const xmlChar* text, int length) {
    static_cast<std::string*>(document::stream_user(ctx))
        ->append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

xmlSAXHandler recording_sax() {
    xmlSAXHandler sax{};
    sax.startElementNs = record_start;
    sax.endElementNs = record_end;
    sax.characters = record_text;
    sax.cdataBlock = record_text;
    return sax;
}

// `part` in pieces of `size` bytes; with `fail_at`, the piece that starts there throws instead.
document::piece_source in_pieces(std::string_view& part, std::size_t size,
                                 std::size_t fail_at = std::string_view::npos) {
    return [&part, size, fail_at, at = std::size_t{0}](std::string_view& piece) mutable {
        if (at >= fail_at) throw error("damaged entry");
        piece = part.substr(0, size);
        part.remove_prefix(piece.size());
        at += piece.size();
        return !piece.empty();
    };
}

// A well-formed part gives the cheaper stream the same events as the usual one, however it is
// cut into pieces (a piece may end inside a name, a reference or a multi-byte character).
TEST(well_formed_stream, sees_what_the_usual_stream_sees) {
    const std::string part =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a xmlns:w=\"urn:w\">"
        "<w:b w:v=\"x &amp; &#233; \xC3\xA9\"/><!-- c --><?pi d?><c>t&lt;u<![CDATA[<v>]]></c>"
        "<d/></a>";
    const xmlSAXHandler sax = recording_sax();
    std::string usual;
    std::string_view rest = part;
    document::stream_xml(in_pieces(rest, part.size()), "p.xml", sax, &usual);
    for (const std::size_t size : {std::size_t{1}, std::size_t{7}, part.size()}) {
        std::string seen;
        rest = part;
        EXPECT_TRUE(document::stream_well_formed_xml(in_pieces(rest, size), "p.xml", sax, &seen))
            << "pieces of " << size;
        EXPECT_EQ(seen, usual) << "pieces of " << size;
    }
}

// Every fault ends the cheaper stream with false, whatever kind it is, and leaves the telling to
// the usual one.
TEST(well_formed_stream, any_fault_gives_false) {
    struct fault {
        const char* name;
        std::string part;
        std::size_t fail_at = std::string_view::npos;
    };
    const std::string deep = [] {
        std::string d;
        for (int i = 0; i < 300; ++i) d += "<e>";
        for (int i = 0; i < 300; ++i) d += "</e>";
        return d;
    }();
    const fault faults[] = {
        {"truncated", "<a><b>"},
        {"mismatched tags", "<a></b>"},
        {"undefined entity", "<a>&x;</a>"},
        {"DTD", "<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>"},
        {"too deep", deep},
        {"empty", ""},
        {"blank", " \n"},
        {"content after the root", "<a/><b/>"},
        {"pieces that throw", "<a><b/><b/></a>", 4},
    };
    const xmlSAXHandler sax = recording_sax();
    for (const fault& f : faults) {
        std::string seen;
        std::string_view rest = f.part;
        EXPECT_FALSE(
            document::stream_well_formed_xml(in_pieces(rest, 3, f.fail_at), "p.xml", sax, &seen))
            << f.name;
    }
}

}  // namespace
}  // namespace quirelane::test
