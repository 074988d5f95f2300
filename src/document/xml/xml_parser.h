#pragma once

#include <libxml/parser.h>

#include <functional>
#include <string>
#include <string_view>

#include "document/c_handles.h"
#include "document/piece_source.h"

namespace quirelane::document {

// Parses a package part into a tree, safe for untrusted input: no network, no DTD (a DOCTYPE
// is refused before its declarations are read, so no entity is ever expanded), no external
// entities, no recovery. Throws quirelane::error "PART line N: <parser message>".
xml_doc_ptr parse_xml(std::string_view bytes, const std::string& part_name);

// Streams a package part that arrives in pieces through SAX2 callbacks under the same rules as
// parse_xml, with the predefined entities and character references replaced, so that attribute
// values and character data come as plain text. Callbacks get the parser context as their first
// argument; stream_user() gives back `user` from it, and stop_stream() ends the parse early
// without an error. Throws the parse's first error, or what a callback recorded.
void stream_xml(const piece_source& next_piece, const std::string& part_name,
                const xmlSAXHandler& sax, void* user);
void* stream_user(void* parser_context);
void stop_stream(void* parser_context);

}  // namespace quirelane::document
