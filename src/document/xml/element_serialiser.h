#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <string_view>

#include "document/c_handles.h"

namespace quirelane::document {

// Turns elements into text one at a time, the way a main part's body holds them: UTF-8, no
// indentation, namespace prefixes as in the tree. One output buffer in memory serves many
// elements: each element's text is written after the last one's, and the buffer is made anew
// once it holds more than a bound, so that its room is kept between elements without growing.
class element_serialiser {
  public:
    element_serialiser();
    element_serialiser(const element_serialiser&) = delete;
    element_serialiser& operator=(const element_serialiser&) = delete;

    // The text of `element`, a node of `doc`, with its subtree, valid until the next call. Throws
    // quirelane::error when the serialiser fails.
    std::string_view serialise(xmlDoc* doc, xmlNode* element);

  private:
    xml_output_buffer_ptr buffer_;
};

}  // namespace quirelane::document
