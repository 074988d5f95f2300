#pragma once

// What the parsing code of the document layer shares between its files; not for other layers.

#include <libxml/parser.h>

#include <exception>
#include <functional>
#include <string>

#include "document/c_handles.h"
#include "document/xml_parser.h"

namespace quirelane::document {

// What the callbacks of one parse share through ctxt->_private.
struct parse_state {
    void* user = nullptr;
    bool saw_dtd = false;
    bool stopped = false;
    // The first error, which names the fault; later ones are often its consequences.
    std::string first_error;
    int first_error_line = 0;
    // Streaming only: the caller's callbacks and the depth of the open element.
    const xmlSAXHandler* user_sax = nullptr;
    unsigned depth = 0;
    bool too_deep = false;
    // Whatever a callback threw; it ends the parse and is thrown again from it.
    std::exception_ptr failure;
};

// The state of the parse that `ctx` (a parser context) belongs to.
parse_state& state_of(void* ctx);

// From inside a callback's catch block: keeps the exception being handled and stops the parse,
// which then throws it.
void record_failure(void* ctx);

// Parses a part that arrives in pieces into a tree under the rules of parse_xml. `install` is
// given the parser context before the first piece, to put its own callbacks in front of the
// tree builder's (ctxt->sax); ctxt->_private holds the parse_state, whose `user` it may set.
// Throws the parse's first error, or what a callback recorded.
xml_doc_ptr parse_tree_in_pieces(const piece_source& next_piece, const std::string& part_name,
                                 const std::function<void(xmlParserCtxt*)>& install);

}  // namespace quirelane::document
