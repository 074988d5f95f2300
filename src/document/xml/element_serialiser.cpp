#include "document/xml/element_serialiser.h"

#include <libxml/xmlsave.h>

#include "document/error.h"

namespace quirelane::document {
namespace {

// Called by libxml2: whatever goes wrong is told by the return value, never thrown.
int append_to_output(void* context, const char* buffer, int len) noexcept {
    auto* out = static_cast<element_serialiser::output*>(context);
    try {
        out->text.append(buffer, static_cast<std::size_t>(len));
        return len;
    } catch (...) {
        out->failed = true;
        return -1;
    }
}

}  // namespace

element_serialiser::element_serialiser()
    : buffer_(xmlOutputBufferCreateIO(append_to_output, nullptr, &output_, nullptr)) {
    if (!buffer_) throw error("out of memory serialising the main part");
}

std::string_view element_serialiser::serialise(xmlDoc* doc, xmlNode* element) {
    // The text's room is kept from one element to the next.
    output_.text.clear();
    xmlNodeDumpOutput(buffer_.get(), doc, element, 0, 0, "UTF-8");
    if (xmlOutputBufferFlush(buffer_.get()) < 0 || output_.failed) {
        throw error("cannot serialise the main part");
    }
    return output_.text;
}

}  // namespace quirelane::document
