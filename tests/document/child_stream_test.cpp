// The main part's streamed reading builds its trees itself from the parser's events: each body
// element, and the rest of the part around the body, must come out exactly as libxml2's own tree
// builder would give them, in pieces or whole.

#include "document/xml/child_stream.h"

#include <gtest/gtest.h>

#include "document/xml/element_serialiser.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"
#include "support/case_names.h"

namespace quirelane::document {
namespace {

const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string main_part(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"" +
           w +
           "\" xmlns:r=\"urn:r\" xmlns:mc=\"urn:mc\" mc:Ignorable=\"r\">"
           "<w:background w:color=\"FFFFFF\"/><w:body>" +
           body + "</w:body><!-- after --></w:document>";
}

// The part in pieces of `size` bytes.
piece_source in_pieces(const std::string& part, std::size_t size) {
    return [&part, size, at = std::size_t{0}](std::string_view& piece) mutable {
        if (at >= part.size()) return false;
        piece = std::string_view(part).substr(at, size);
        at += piece.size();
        return true;
    };
}

bool is_body(const xmlNode* element) {
    return element->parent && element->parent->type == XML_ELEMENT_NODE &&
           is_element(element, w, "body");
}

// The body's elements as libxml2's own tree builder gives them, serialised.
std::vector<std::string> elements_as_libxml2_builds_them(const std::string& part) {
    const auto doc = parse_xml(part, "word/document.xml");
    element_serialiser serialiser;
    std::vector<std::string> out;
    xmlNode* body = xmlDocGetRootElement(doc.get())->children->next;
    for (xmlNode* c = body->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) out.emplace_back(serialiser.serialise(doc.get(), c));
    }
    return out;
}

struct tree_case {
    const char* what;
    std::string body;
    // The body's elements as they are kept on every libxml2 version where newer versions build
    // them differently; empty: as libxml2 builds them.
    std::vector<std::string> kept = {};
};

void PrintTo(const tree_case& c, std::ostream* os) { *os << c.what; }

class streamed_tree : public ::testing::TestWithParam<tree_case> {};

TEST_P(streamed_tree, holds_what_libxml2s_own_tree_holds) {
    const std::string part = main_part(GetParam().body);
    const std::vector<std::string> expected =
        GetParam().kept.empty() ? elements_as_libxml2_builds_them(part) : GetParam().kept;
    for (const std::size_t piece_size : {std::size_t{1}, std::size_t{7}, part.size()}) {
        SCOPED_TRACE(piece_size);
        std::vector<std::string> whole;
        element_serialiser serialiser;
        child_stream stream;
        stream.is_parent = is_body;
        stream.take = [&](xmlNode* child) {
            whole.emplace_back(serialiser.serialise(child->doc, child));
        };
        const auto doc = parse_streaming_children(in_pieces(part, piece_size), "d.xml", stream);
        EXPECT_EQ(whole, expected);

        // Around the body: everything but its content, as libxml2 writes it.
        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(doc.get(), &text, &size, "UTF-8");
        const xml_char_ptr owned(text);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<w:document xmlns:w=\"" +
                      w +
                      "\" xmlns:r=\"urn:r\" xmlns:mc=\"urn:mc\" mc:Ignorable=\"r\">"
                      "<w:background w:color=\"FFFFFF\"/><w:body/><!-- after --></w:document>\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, streamed_tree,
    ::testing::Values(
        tree_case{"runs_and_text", "<w:p><w:r><w:t xml:space=\"preserve\"> a b </w:t></w:r></w:p>"},
        tree_case{"character_references_and_entities",
                  "<w:p><w:r><w:t>&amp;&lt;&gt;&quot;&apos;&#x41;&#9;&#xD;</w:t></w:r></w:p>"},
        tree_case{"escapes_in_attribute_values",
                  "<w:p w:a=\"&amp;&lt;&quot;&#9;&#10;&#38;x\" w:b='q\"uote'/>"},
        tree_case{"namespaces_declared_inside_and_redeclared",
                  "<w:p xmlns:x=\"urn:x\"><x:e x:a=\"1\"><w:r xmlns:w=\"" + w +
                      "\"/></x:e><y:f xmlns:y=\"urn:y\" xmlns=\"urn:d\"><g/></y:f></w:p>"},
        // Adjacent CDATA sections become one, as libxml2 2.9 builds them; later versions keep
        // them apart, and the parts stay as they were.
        tree_case{"cdata_comments_and_instructions",
                  "<w:p><!--c--><?pi data?><w:r><![CDATA[<raw>&]]><![CDATA[two]]>t</w:r></w:p>",
                  {"<w:p><!--c--><?pi data?><w:r><![CDATA[<raw>&two]]>t</w:r></w:p>"}},
        tree_case{"text_around_elements_and_white_space",
                  "\n  <w:p>a<w:r/>b\n<w:r>c</w:r>  </w:p>\n  <w:tbl/>\n"},
        tree_case{"text_in_many_pieces", "<w:p><w:r><w:t>" + std::string(5000, 'x') + "&amp;" +
                                             std::string(5000, 'y') + "</w:t></w:r></w:p>"}),
    [](const auto& info) { return std::string(info.param.what); });

// A reader that copies the body's elements as they stand in the part finds each from the
// positions the parse tells: the last '<' at or before its start, to its end.
struct offsets_case {
    const char* what;
    std::string head;                   // before the body's content, its start tag included
    std::vector<std::string> elements;  // the body's elements as they stand in the part
    std::string between = "";           // what stands before each element and after the last
};

void PrintTo(const offsets_case& c, std::ostream* os) { *os << c.what; }

class child_positions : public ::testing::TestWithParam<offsets_case> {};

TEST_P(child_positions, find_each_element_as_it_stands_in_the_part) {
    const offsets_case& c = GetParam();
    std::string part = c.head;
    for (const auto& e : c.elements) part += c.between + e;
    part += c.between + "</w:body></w:document>";
    for (const std::size_t piece_size : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                         std::size_t{7}, std::size_t{64}, part.size()}) {
        SCOPED_TRACE(piece_size);
        child_offsets offsets;
        child_stream stream;
        stream.is_parent = is_body;
        stream.take = [](xmlNode*) {};
        stream.offsets = &offsets;
        parse_streaming_children(in_pieces(part, piece_size), "d.xml", stream);
        ASSERT_TRUE(offsets.exact);
        EXPECT_EQ(part.find('>', offsets.parent_start) + 1, c.head.size());
        ASSERT_EQ(offsets.starts.size(), c.elements.size());
        ASSERT_EQ(offsets.ends.size(), c.elements.size());
        std::size_t previous_end = c.head.size();
        for (std::size_t k = 0; k < c.elements.size(); ++k) {
            const std::size_t start = part.rfind('<', offsets.starts[k]);
            ASSERT_NE(start, std::string::npos);
            EXPECT_GE(start, previous_end);
            EXPECT_EQ(part.substr(start, offsets.ends[k] - start), c.elements[k]);
            previous_end = offsets.ends[k];
        }
    }
}

const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string document_start = "<w:document xmlns:w=\"" + w + "\">";

INSTANTIATE_TEST_SUITE_P(
    cases, child_positions,
    ::testing::Values(
        offsets_case{"plain",
                     declared + document_start + "<w:body>",
                     {"<w:p><w:r><w:t>a</w:t></w:r></w:p>", "<w:tbl/>", "<w:sectPr/>"}},
        offsets_case{"self_closing_elements_with_space",
                     declared + document_start + "<w:body>",
                     {"<w:p />", "<w:p\n/>", "<w:p w:a=\"1\"  />", "<w:p></w:p >"}},
        offsets_case{"crlf_line_breaks",
                     "<?xml version=\"1.0\"?>\r\n" + document_start + "\r\n<w:body>",
                     {"<w:p>\r\n<w:r/>\r\n</w:p>", "<w:p/>"},
                     "\r\n"},
        offsets_case{"byte_order_mark",
                     "\xEF\xBB\xBF" + declared + document_start + "<w:body>",
                     {"<w:p><w:r><w:t>\xC3\xA9t\xC3\xA9</w:t></w:r></w:p>", "<w:p/>"}},
        offsets_case{"no_declaration", document_start + "<w:body>", {"<w:p/>", "<w:p>x</w:p>"}},
        offsets_case{"comments_cdata_and_instructions_between",
                     declared + document_start + "<w:body>",
                     {"<w:p/>", "<w:p><!--<w:p/>--></w:p>", "<w:tbl/>"},
                     "<!-- <w:p> > --><?pi <w:x> ?><![CDATA[<w:p>]]>text &amp; more"},
        offsets_case{
            "attributes_holding_angle_brackets_and_quotes",
            declared + document_start + "<w:body w:x=\">\">",
            {"<w:p w:a=\"a>b\" w:b='>'/>", "<w:p w:c=\"&lt;&gt;\"><w:r w:d=\"/>\"/></w:p>"}},
        offsets_case{"namespaces_declared_on_document_and_body",
                     declared + "<w:document xmlns:w=\"" + w +
                         "\" xmlns:x=\"urn:x\">\n<x:e/><w:body xmlns:y=\"urn:y\" xmlns=\"urn:d\">",
                     {"<w:p xmlns:z=\"urn:z\"><y:q z:a=\"1\"/></w:p>", "<d/>", "<x:e>t</x:e>"}},
        offsets_case{"entity_and_character_references",
                     declared + document_start + "<w:body>",
                     {"<w:p w:a=\"&amp;&#38;&#x3E;\"><w:r><w:t>&lt;&#233;&quot;</w:t></w:r></w:p>"},
                     "&amp;&#10;"},
        offsets_case{"large_elements",
                     declared + document_start + "<w:body>",
                     {"<w:p><w:r><w:t>" + std::string(300000, 'x') + "</w:t></w:r></w:p>",
                      "<w:p w:a=\"" + std::string(70000, 'y') + "\"/>"}}),
    [](const auto& info) { return std::string(info.param.what); });

// A part that is not in UTF-8 gives no positions: libxml2 tells them for its UTF-8 text, which
// is not the part's bytes, and slowly.
TEST(child_positions_of, a_part_not_in_utf8_are_not_told) {
    for (const std::string& part :
         {std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + document_start +
              "<w:body><w:p>\xE9</w:p></w:body></w:document>",
          std::string("\xFF\xFE<\0w\0:\0d\0/\0>\0", 14)}) {
        child_offsets offsets;
        offsets.exact = true;
        child_stream stream;
        stream.is_parent = is_body;
        stream.take = [](xmlNode*) {};
        stream.offsets = &offsets;
        try {
            parse_streaming_children(in_pieces(part, 5), "d.xml", stream);
        } catch (const std::exception&) {
        }
        EXPECT_FALSE(offsets.exact);
        EXPECT_TRUE(offsets.starts.empty());
    }
}

}  // namespace
}  // namespace quirelane::document
