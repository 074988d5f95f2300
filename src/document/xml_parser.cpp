#include "document/xml_parser.h"

#include <climits>

#include "document/error.h"

namespace quirelane::document {
namespace {

// Well-formed, non-validating parsing only. XML_PARSE_NONET forbids network access; entity
// substitution, DTD loading, XML_PARSE_HUGE and recovery are deliberately absent.
constexpr int safe_options = XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_BIG_LINES;

// What the callbacks of one parse share through ctxt->_private.
struct parse_state {
    void* user = nullptr;
    bool saw_dtd = false;
    bool stopped = false;
};

parse_state& state_of(void* ctx) {
    return *static_cast<parse_state*>(static_cast<xmlParserCtxt*>(ctx)->_private);
}

// A DOCTYPE is an error in a package part; stop before any declaration inside it is read.
void refuse_dtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    state_of(ctx).saw_dtd = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(ctx));
}

xmlParserInputPtr deny_external_entity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

void install_entity_guard() {
    static const bool installed = [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(deny_external_entity);
        return true;
    }();
    (void)installed;
}

// Silences libxml2's default printing to stderr; the message is read from the context instead.
void ignore_error(void*, xmlErrorPtr) {}

void check_size(std::string_view bytes, const std::string& part_name) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw error("document too large: " + part_name + " cannot be parsed");
    }
}

[[noreturn]] void throw_parse_error(xmlParserCtxt* ctxt, const parse_state& st,
                                    const std::string& part_name) {
    const xmlError* err = xmlCtxtGetLastError(ctxt);
    const int line = (err && err->line > 0) ? err->line : (ctxt->input ? ctxt->input->line : 0);
    std::string where = part_name + " line " + std::to_string(line) + ": ";
    if (st.saw_dtd) throw error(where + "DTD declarations are not allowed");
    std::string message = (err && err->message) ? err->message : "not well-formed XML";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    throw error(where + message);
}

}  // namespace

xml_doc_ptr parse_xml(std::string_view bytes, const std::string& part_name) {
    install_entity_guard();
    check_size(bytes, part_name);
    xml_parser_ctxt_ptr ctxt(xmlNewParserCtxt());
    if (!ctxt) throw error("out of memory parsing " + part_name);
    parse_state st;
    ctxt->_private = &st;
    ctxt->sax->internalSubset = refuse_dtd;
    ctxt->sax->serror = ignore_error;
    ctxt->sax->error = nullptr;
    ctxt->sax->warning = nullptr;
    ctxt->vctxt.error = nullptr;
    ctxt->vctxt.warning = nullptr;

    xml_doc_ptr doc(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                      part_name.c_str(), nullptr, safe_options));
    if (!doc || !ctxt->wellFormed || st.saw_dtd || doc->intSubset || doc->extSubset) {
        throw_parse_error(ctxt.get(), st, part_name);
    }
    return doc;
}

void stream_xml(std::string_view bytes, const std::string& part_name, const xmlSAXHandler& sax,
                void* user) {
    install_entity_guard();
    check_size(bytes, part_name);
    xmlSAXHandler handler = sax;
    handler.initialized = XML_SAX2_MAGIC;
    handler.internalSubset = refuse_dtd;
    handler.externalSubset = nullptr;
    handler.serror = ignore_error;
    handler.error = nullptr;
    handler.warning = nullptr;
    handler.getEntity = nullptr;
    handler.entityDecl = nullptr;

    parse_state st;
    st.user = user;
    xml_parser_ctxt_ptr ctxt(
        xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, part_name.c_str()));
    if (!ctxt) throw error("out of memory parsing " + part_name);
    ctxt->_private = &st;
    xmlCtxtUseOptions(ctxt.get(), safe_options);

    // Feed in slices so that an early stop does not pay for the rest of the part.
    constexpr std::size_t slice = 1 << 20;
    std::size_t pos = 0;
    int rc = 0;
    do {
        const std::size_t n = std::min(slice, bytes.size() - pos);
        const bool last = pos + n == bytes.size();
        rc = xmlParseChunk(ctxt.get(), bytes.data() + pos, static_cast<int>(n), last ? 1 : 0);
        pos += n;
        if (st.stopped) return;
        if (rc != 0 || st.saw_dtd || !ctxt->wellFormed) break;
    } while (pos < bytes.size());
    if (rc != 0 || st.saw_dtd || !ctxt->wellFormed) {
        throw_parse_error(ctxt.get(), st, part_name);
    }
}

void* stream_user(void* parser_context) { return state_of(parser_context).user; }

void stop_stream(void* parser_context) {
    state_of(parser_context).stopped = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(parser_context));
}

}  // namespace quirelane::document
