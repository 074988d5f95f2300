#include "document/xml_parser.h"

#include <libxml/SAX2.h>
#include <libxml/globals.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <string>

#include "document/error.h"
#include "document/xml_parse_state.h"

namespace quirelane::document {

parse_state& state_of(void* ctx) {
    return *static_cast<parse_state*>(static_cast<xmlParserCtxt*>(ctx)->_private);
}

void record_failure(void* ctx) {
    state_of(ctx).failure = std::current_exception();
    xmlStopParser(static_cast<xmlParserCtxt*>(ctx));
}

namespace {

// Well-formed, non-validating parsing only. XML_PARSE_NONET forbids network access; entity
// substitution, DTD loading, XML_PARSE_HUGE and recovery are deliberately absent.
constexpr int safe_options = XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_BIG_LINES;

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

// Keeps the first error instead of libxml2's default printing to stderr. Warnings (such as a
// relative namespace URI) are not faults of the part and are dropped.
// Keeps `message` as the parse's first error unless it has one. Called from libxml2's frames:
// when memory runs out for the text, the parse goes on without it.
void keep_first_error(parse_state& st, const char* message, int line) noexcept {
    if (!st.first_error.empty()) return;
    try {
        st.first_error = message ? message : "not well-formed XML";
        st.first_error_line = line;
    } catch (...) {
    }
}

void record_error(void* ctx, xmlErrorPtr err) {
    if (!ctx || !err || err->level < XML_ERR_ERROR) return;
    auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
    if (!ctxt->_private) return;
    keep_first_error(state_of(ctxt), err->message, err->line);
}

// Errors that libxml2 raises without a parser context (an encoding converter meeting bytes it
// cannot decode, for one) go to the thread's structured error handler, which would print them.
// While a part is parsed on this thread, that handler keeps them as the parse's own.
thread_local parse_state* current_state = nullptr;

void record_context_free_error(void*, xmlErrorPtr err) {
    if (!current_state || !err || err->level < XML_ERR_ERROR) return;
    // The converter runs ahead of the parser, so the parser's own line is not where the bytes
    // are; without a line of its own, the error takes the line where the parse ended.
    keep_first_error(*current_state, err->message, err->line);
}

// A few of libxml2's errors skip the structured handler and go to the generic one, which
// prints them ("xmlParseChunk: encoder error" when a converter fails in a pushed piece). They
// too are kept as the parse's own.
void record_generic_error(void*, const char* format, ...) {
    if (!current_state || !current_state->first_error.empty()) return;
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    keep_first_error(*current_state, message, 0);
}

// Routes this thread's context-free libxml2 errors to one parse while it lives, then restores
// whatever handlers were there.
class error_capture {
  public:
    explicit error_capture(parse_state& st)
        : saved_handler_(xmlStructuredError),
          saved_context_(xmlStructuredErrorContext),
          saved_generic_handler_(xmlGenericError),
          saved_generic_context_(xmlGenericErrorContext),
          saved_state_(current_state) {
        current_state = &st;
        xmlSetStructuredErrorFunc(nullptr, record_context_free_error);
        xmlSetGenericErrorFunc(nullptr, record_generic_error);
    }
    ~error_capture() {
        xmlSetStructuredErrorFunc(saved_context_, saved_handler_);
        xmlSetGenericErrorFunc(saved_generic_context_, saved_generic_handler_);
        current_state = saved_state_;
    }
    error_capture(const error_capture&) = delete;
    error_capture& operator=(const error_capture&) = delete;

  private:
    xmlStructuredErrorFunc saved_handler_;
    void* saved_context_;
    xmlGenericErrorFunc saved_generic_handler_;
    void* saved_generic_context_;
    parse_state* saved_state_;
};

// A message fit for one line of an error box: libxml2's text with its line breaks folded and
// without its advice to programmers about parser options.
std::string readable(std::string message) {
    for (const char* advice : {" use XML_PARSE_HUGE option", ", use XML_PARSE_HUGE option"}) {
        for (auto at = message.find(advice); at != std::string::npos; at = message.find(advice)) {
            message.erase(at, std::char_traits<char>::length(advice));
        }
    }
    std::string out;
    for (char c : message) {
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.empty() ? "not well-formed XML" : out;
}

// libxml2 limits nesting when it builds a tree but not when it only streams; the same limit
// applies to both, so that a part that cannot be opened cannot be listed either.
void depth_checked_start(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                         const xmlChar* uri, int nb_namespaces, const xmlChar** namespaces,
                         int nb_attributes, int nb_defaulted, const xmlChar** attributes) {
    parse_state& st = state_of(ctx);
    if (++st.depth > xmlParserMaxDepth + 1) {
        auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
        st.too_deep = true;
        char message[64];
        std::snprintf(message, sizeof message, "Excessive depth in document: %u",
                      static_cast<unsigned>(xmlParserMaxDepth));
        st.first_error.clear();
        keep_first_error(st, message, xmlSAX2GetLineNumber(ctxt));
        xmlStopParser(ctxt);
        return;
    }
    if (st.user_sax->startElementNs) {
        st.user_sax->startElementNs(ctx, localname, prefix, uri, nb_namespaces, namespaces,
                                    nb_attributes, nb_defaulted, attributes);
    }
}

void depth_checked_end(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                       const xmlChar* uri) {
    parse_state& st = state_of(ctx);
    --st.depth;
    if (st.user_sax->endElementNs) st.user_sax->endElementNs(ctx, localname, prefix, uri);
}

bool is_blank(std::string_view bytes) {
    return bytes.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

void check_size(std::string_view bytes, const std::string& part_name) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw error("document too large: " + part_name + " cannot be parsed");
    }
}

[[noreturn]] void throw_parse_error(xmlParserCtxt* ctxt, const parse_state& st,
                                    const std::string& part_name) {
    const xmlError* err = xmlCtxtGetLastError(ctxt);
    int line = (err && err->line > 0) ? err->line : (ctxt->input ? ctxt->input->line : 0);
    std::string message = (err && err->message) ? err->message : "";
    if (!st.saw_dtd && !st.first_error.empty()) {
        message = st.first_error;
        if (st.first_error_line > 0) line = st.first_error_line;
    }
    const std::string where = part_name + " line " + std::to_string(line) + ": ";
    if (st.saw_dtd) throw error(where + "DTD declarations are not allowed");
    throw error(where + readable(message));
}

// Sets a tree-building context up for a package part: DTDs refused, errors kept instead of
// printed.
void guard_tree_context(xmlParserCtxt* ctxt, parse_state& st) {
    ctxt->_private = &st;
    ctxt->sax->internalSubset = refuse_dtd;
    ctxt->sax->serror = record_error;
    ctxt->sax->error = nullptr;
    ctxt->sax->warning = nullptr;
    ctxt->vctxt.error = nullptr;
    ctxt->vctxt.warning = nullptr;
}

bool is_faulty(const xmlParserCtxt* ctxt, const parse_state& st) {
    return st.saw_dtd || st.too_deep || !ctxt->wellFormed || !ctxt->nsWellFormed;
}

// Pushes the pieces into a push parser's context and ends the parse. Returns false when the
// caller stopped it early. Throws the parse's first error.
bool push_pieces(xmlParserCtxt* ctxt, parse_state& st, const piece_source& next_piece,
                 const std::string& part_name) {
    bool blank = true;
    std::string_view piece;
    while (next_piece(piece)) {
        if (piece.empty()) continue;
        if (piece.size() > static_cast<std::size_t>(INT_MAX)) {
            throw error("document too large: " + part_name + " cannot be parsed");
        }
        blank = blank && is_blank(piece);
        const int rc = xmlParseChunk(ctxt, piece.data(), static_cast<int>(piece.size()), 0);
        if (st.failure) std::rethrow_exception(st.failure);
        // A fault before the caller stopped the parse still counts.
        if (is_faulty(ctxt, st)) throw_parse_error(ctxt, st, part_name);
        if (st.stopped) return false;
        if (rc != 0) throw_parse_error(ctxt, st, part_name);
    }
    // The push parser calls an empty part "extra content at the end"; say what the tree parser
    // says.
    if (blank) throw error(part_name + " line 1: Document is empty");
    const int rc = xmlParseChunk(ctxt, nullptr, 0, 1);
    if (st.failure) std::rethrow_exception(st.failure);
    if (is_faulty(ctxt, st)) throw_parse_error(ctxt, st, part_name);
    if (st.stopped) return false;
    if (rc != 0) throw_parse_error(ctxt, st, part_name);
    return true;
}

}  // namespace

xml_doc_ptr parse_xml(std::string_view bytes, const std::string& part_name) {
    install_entity_guard();
    check_size(bytes, part_name);
    xml_parser_ctxt_ptr ctxt(xmlNewParserCtxt());
    if (!ctxt) throw error("out of memory parsing " + part_name);
    parse_state st;
    guard_tree_context(ctxt.get(), st);
    const error_capture capture(st);

    xml_doc_ptr doc(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                      part_name.c_str(), nullptr, safe_options));
    if (!doc || !ctxt->wellFormed || !ctxt->nsWellFormed || st.saw_dtd || doc->intSubset ||
        doc->extSubset) {
        throw_parse_error(ctxt.get(), st, part_name);
    }
    return doc;
}

xml_doc_ptr parse_tree_in_pieces(const piece_source& next_piece, const std::string& part_name,
                                 const std::function<void(xmlParserCtxt*)>& install) {
    install_entity_guard();
    xml_parser_ctxt_ptr ctxt(
        xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, part_name.c_str()));
    if (!ctxt) throw error("out of memory parsing " + part_name);
    xmlCtxtUseOptions(ctxt.get(), safe_options);
    parse_state st;
    guard_tree_context(ctxt.get(), st);
    if (install) install(ctxt.get());
    const error_capture capture(st);

    // The tree is the context's until it is taken; whatever happens, it is freed once.
    auto take_tree = [&ctxt] {
        xml_doc_ptr doc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
        return doc;
    };
    try {
        push_pieces(ctxt.get(), st, next_piece, part_name);
    } catch (...) {
        take_tree();
        throw;
    }
    xml_doc_ptr doc = take_tree();
    if (!doc || doc->intSubset || doc->extSubset) throw_parse_error(ctxt.get(), st, part_name);
    return doc;
}

void stream_xml(const piece_source& next_piece, const std::string& part_name,
                const xmlSAXHandler& sax, void* user) {
    install_entity_guard();
    xmlSAXHandler handler = sax;
    handler.initialized = XML_SAX2_MAGIC;
    handler.internalSubset = refuse_dtd;
    handler.externalSubset = nullptr;
    handler.serror = record_error;
    handler.error = nullptr;
    handler.warning = nullptr;
    handler.getEntity = nullptr;
    handler.entityDecl = nullptr;
    handler.startElementNs = depth_checked_start;
    handler.endElementNs = depth_checked_end;

    parse_state st;
    st.user = user;
    st.user_sax = &sax;
    xml_parser_ctxt_ptr ctxt(
        xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, part_name.c_str()));
    if (!ctxt) throw error("out of memory parsing " + part_name);
    ctxt->_private = &st;
    xmlCtxtUseOptions(ctxt.get(), safe_options);
    const error_capture capture(st);

    push_pieces(ctxt.get(), st, next_piece, part_name);
}

void* stream_user(void* parser_context) { return state_of(parser_context).user; }

void stop_stream(void* parser_context) {
    state_of(parser_context).stopped = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(parser_context));
}

}  // namespace quirelane::document
