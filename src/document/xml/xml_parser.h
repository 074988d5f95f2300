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

// stream_xml for a reader that only wants a well-formed part's events, cheaper: libxml2 pulls
// the pieces itself instead of having them pushed. Returns false when the part is not read
// whole (or up to a stop_stream()) without a fault: a parse error, a DTD, nesting too deep,
// what a callback recorded or the pieces threw. The callbacks may have seen events by then, and
// what the fault is goes untold: the caller starts over with stream_xml to learn it, which
// tells it as it always does.
bool stream_well_formed_xml(const piece_source& next_piece, const std::string& part_name,
                            const xmlSAXHandler& sax, void* user);
void stop_stream(void* parser_context);

}  // namespace quirelane::document
