#pragma once

// One owner for each C handle the document layer uses. Nothing here is freed by hand elsewhere.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <zip.h>

#include <memory>

namespace quirelane::document {

struct xml_doc_deleter {
    void operator()(xmlDoc* p) const noexcept { xmlFreeDoc(p); }
};
struct xml_parser_ctxt_deleter {
    void operator()(xmlParserCtxt* p) const noexcept { xmlFreeParserCtxt(p); }
};
struct xpath_context_deleter {
    void operator()(xmlXPathContext* p) const noexcept { xmlXPathFreeContext(p); }
};
struct xpath_comp_expr_deleter {
    void operator()(xmlXPathCompExpr* p) const noexcept { xmlXPathFreeCompExpr(p); }
};
struct xpath_object_deleter {
    void operator()(xmlXPathObject* p) const noexcept { xmlXPathFreeObject(p); }
};
struct xml_char_deleter {
    void operator()(xmlChar* p) const noexcept { xmlFree(p); }
};
struct xml_buffer_deleter {
    void operator()(xmlBuffer* p) const noexcept { xmlBufferFree(p); }
};
struct xml_output_buffer_deleter {
    void operator()(xmlOutputBuffer* p) const noexcept { xmlOutputBufferClose(p); }
};
// An archive that was not closed successfully is discarded: nothing is written.
struct zip_deleter {
    void operator()(zip_t* p) const noexcept { zip_discard(p); }
};
struct zip_source_deleter {
    void operator()(zip_source_t* p) const noexcept { zip_source_free(p); }
};
struct zip_file_deleter {
    void operator()(zip_file_t* p) const noexcept { zip_fclose(p); }
};

using xml_doc_ptr = std::unique_ptr<xmlDoc, xml_doc_deleter>;
using xml_parser_ctxt_ptr = std::unique_ptr<xmlParserCtxt, xml_parser_ctxt_deleter>;
using xpath_context_ptr = std::unique_ptr<xmlXPathContext, xpath_context_deleter>;
using xpath_comp_expr_ptr = std::unique_ptr<xmlXPathCompExpr, xpath_comp_expr_deleter>;
using xpath_object_ptr = std::unique_ptr<xmlXPathObject, xpath_object_deleter>;
using xml_char_ptr = std::unique_ptr<xmlChar, xml_char_deleter>;
using xml_buffer_ptr = std::unique_ptr<xmlBuffer, xml_buffer_deleter>;
using xml_output_buffer_ptr = std::unique_ptr<xmlOutputBuffer, xml_output_buffer_deleter>;
using zip_ptr = std::unique_ptr<zip_t, zip_deleter>;
using zip_source_ptr = std::unique_ptr<zip_source_t, zip_source_deleter>;
using zip_file_ptr = std::unique_ptr<zip_file_t, zip_file_deleter>;

}  // namespace quirelane::document
