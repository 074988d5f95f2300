#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

#include "document/c_handles.h"

namespace quirelane::document {

// Turns elements into text one at a time, the way a main part's body holds them: UTF-8, no
// indentation, namespace prefixes as in the tree. One output buffer serves every element.
class element_serialiser {
  public:
    element_serialiser();
    element_serialiser(const element_serialiser&) = delete;
    element_serialiser& operator=(const element_serialiser&) = delete;

    // The text of `element`, a node of `doc`, with its subtree, valid until the next call. Throws
    // quirelane::error when the serialiser fails.
    std::string_view serialise(xmlDoc* doc, xmlNode* element);

    // What the buffer has flushed so far, and whether taking it failed (out of memory): the
    // buffer's output callback says so instead of throwing through libxml2's frames.
    struct output {
        std::string text;
        bool failed = false;
    };

  private:
    output output_;
    xml_output_buffer_ptr buffer_;
};

}  // namespace quirelane::document
