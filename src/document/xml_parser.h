#pragma once

#include <libxml/parser.h>

#include <functional>
#include <string>
#include <string_view>

#include "document/c_handles.h"

namespace quirelane::document {

// Parses a package part into a tree, safe for untrusted input: no network, no DTD (a DOCTYPE
// is refused before its declarations are read, so no entity is ever expanded), no external
// entities, no recovery. Throws quirelane::error "PART line N: <parser message>".
xml_doc_ptr parse_xml(std::string_view bytes, const std::string& part_name);

// A part in pieces: puts the next one into its argument, valid until the next call, and returns
// false at the end.
using piece_source = std::function<bool(std::string_view& piece)>;

// The children of one element of a part, handed out one at a time while the part is parsed, so
// that the tree never holds more than one of them.
struct child_stream {
    // Asked of each element as it starts, with its ancestors already in the tree, until it
    // accepts one: the element whose children are streamed.
    std::function<bool(const xmlNode* element)> is_parent;
    // Given each child element of that element in document order, whole, while it is still
    // linked to its parent. It is freed when this returns. Text, comments and processing
    // instructions directly inside the streamed element are dropped.
    std::function<void(xmlNode* child)> take;
};

// parse_xml of a part that arrives in pieces, with the children of one element streamed
// through `stream` instead of kept: the tree returned holds that element empty. An exception
// from `take` or `is_parent` ends the parse and is rethrown.
xml_doc_ptr parse_xml(const piece_source& next_piece, const std::string& part_name,
                      const child_stream& stream);

// Streams a package part that arrives in pieces through SAX2 callbacks under the same rules as
// parse_xml. Callbacks get the parser context as their first argument; stream_user() gives back
// `user` from it, and stop_stream() ends the parse early without an error.
void stream_xml(const piece_source& next_piece, const std::string& part_name,
                const xmlSAXHandler& sax, void* user);
void* stream_user(void* parser_context);
void stop_stream(void* parser_context);

}  // namespace quirelane::document
