// Elements serialised one after another through the serialiser's one buffer.

#include "document/xml/element_serialiser.h"

#include <gtest/gtest.h>

#include <string>

#include "document/xml/xml_parser.h"

namespace quirelane::document {
namespace {

// Each element's text is its own, whatever came before it in the buffer, and stays so past the
// point where the buffer is made anew.
TEST(element_serialiser, gives_each_element_its_own_text_across_many_calls) {
    const std::string filler(3000, 'x');
    const std::string part = "<r xmlns:w=\"urn:w\"><w:p a=\"1\">&lt;" + filler +
                             "</w:p><w:q/><w:t xml:space=\"preserve\"> é </w:t></r>";
    const xml_doc_ptr doc = parse_xml(part, "part.xml");
    xmlNode* const root = xmlDocGetRootElement(doc.get());
    xmlNode* const p = root->children;
    xmlNode* const q = p->next;
    xmlNode* const t = q->next;

    element_serialiser serialiser;
    // About 1.5 KiB a round: the buffer passes its bound several times.
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(serialiser.serialise(doc.get(), p), "<w:p a=\"1\">&lt;" + filler + "</w:p>");
        ASSERT_EQ(serialiser.serialise(doc.get(), q), "<w:q/>");
        ASSERT_EQ(serialiser.serialise(doc.get(), t), "<w:t xml:space=\"preserve\"> é </w:t>");
    }
}

}  // namespace
}  // namespace quirelane::document
