#include "document/xml/element_serialiser.h"

#include <libxml/xmlsave.h>

#include "document/error.h"

namespace quirelane::document {
namespace {

// Past this, the buffer's room is given back before the next element.
constexpr std::size_t kept_buffer_bytes = 256 << 10;

xml_output_buffer_ptr memory_buffer() {
    xml_output_buffer_ptr buffer(xmlAllocOutputBuffer(nullptr));
    if (!buffer) throw error("out of memory serialising the main part");
    return buffer;
}

}  // namespace

element_serialiser::element_serialiser() : buffer_(memory_buffer()) {}

std::string_view element_serialiser::serialise(xmlDoc* doc, xmlNode* element) {
    if (xmlOutputBufferGetSize(buffer_.get()) > kept_buffer_bytes) buffer_ = memory_buffer();
    const std::size_t start = xmlOutputBufferGetSize(buffer_.get());
    xmlNodeDumpOutput(buffer_.get(), doc, element, 0, 0, "UTF-8");
    // A buffer that ran out of memory has no content.
    const xmlChar* content = xmlOutputBufferGetContent(buffer_.get());
    if (!content) throw error("cannot serialise the main part");
    return {reinterpret_cast<const char*>(content) + start,
            xmlOutputBufferGetSize(buffer_.get()) - start};
}

}  // namespace quirelane::document
