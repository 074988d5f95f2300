/*
 * Serialises one element at a time through a libxml2 output buffer whose callback appends to a
 * string the object keeps. The returned view points into that string, so it holds only until the
 * next call.
 */
#include "document/element_serialiser.h"

#include <libxml/xmlsave.h>

#include "document/error.h"

namespace quirelane::document {
namespace {

int append_to_string(void* context, const char* buffer, int len) {
    static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(len));
    return len;
}

}  // namespace

element_serialiser::element_serialiser()
    : buffer_(xmlOutputBufferCreateIO(append_to_string, nullptr, &text_, nullptr)) {
    if (!buffer_) throw error("out of memory serialising the main part");
}

std::string_view element_serialiser::serialise(xmlDoc* doc, xmlNode* element) {
    // The text's room is kept from one element to the next.
    text_.clear();
    xmlNodeDumpOutput(buffer_.get(), doc, element, 0, 0, "UTF-8");
    // Bytes may still sit in libxml2's buffer here; without the flush the view could lack the
    // element's end.
    if (xmlOutputBufferFlush(buffer_.get()) < 0 || buffer_->error != 0) {
        throw error("cannot serialise the main part");
    }
    return text_;
}

}  // namespace quirelane::document
