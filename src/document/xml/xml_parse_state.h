#pragma once

// What the parsing code of the document layer shares between its files; not for other layers.

#include <libxml/parser.h>

#include <cstdint>
#include <exception>
#include <string>

#include "document/c_handles.h"
#include "document/xml/xml_parser.h"

namespace quirelane::document {

// What the callbacks of one parse share. Callbacks reach it through active_parse(): a parse is
// active on its thread while it runs (a parse started from a callback of another is active
// until it ends, then the outer one again), so nothing is kept in the parser context.
struct parse_state {
    xmlParserCtxt* context = nullptr;
    // What the caller's callbacks get back from stream_user().
    void* user = nullptr;
    // The caller's callbacks, which the guarding ones call.
    const xmlSAXHandler* user_sax = nullptr;
    bool saw_dtd = false;
    // Set by the caller's stop (stop_stream) before the parser is halted: a stop is told by
    // this flag alone, whatever the parser reports after it.
    bool stopped = false;
    // The first error, which names the fault; later ones are often its consequences.
    std::string first_error;
    int first_error_line = 0;
    // The depth of the open element, checked against the same limit in every kind of parse.
    unsigned depth = 0;
    bool too_deep = false;
    // Whatever a callback threw; it ends the parse and is thrown again from it.
    std::exception_ptr failure;
};

// The parse under way on this thread.
parse_state& active_parse();

// From inside a callback's catch block: keeps the exception being handled and stops the parse,
// which then throws it.
void record_failure();

// From a callback: how many bytes of the part the parser has read up to where it stands, a
// byte order mark included. Exact, and cheap, only for a part in UTF-8.
std::uint64_t input_position(void* parser_context);

// From a startDocument callback of stream_xml: a new document for the part, as libxml2's own
// tree builder makes it (its XML declaration's version, encoding and standalone flag), owned by
// the caller; null when the parse has already failed (its error is thrown from stream_xml).
xml_doc_ptr start_document(void* parser_context);

}  // namespace quirelane::document
