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
    // The first error, which names the fault; later ones are often its consequences.
    std::string first_error;
    int first_error_line = 0;
    // Streaming only: the caller's callbacks and the depth of the open element.
    const xmlSAXHandler* user_sax = nullptr;
    unsigned depth = 0;
    bool too_deep = false;
    // Tree building with streamed children only: the caller's stream, the tree builder's own
    // callbacks, the element whose children are streamed and whatever the caller threw.
    const child_stream* stream = nullptr;
    xmlSAXHandler tree_sax{};
    xmlNode* streamed_parent = nullptr;
    std::exception_ptr failure;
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

// Keeps the first error instead of libxml2's default printing to stderr. Warnings (such as a
// relative namespace URI) are not faults of the part and are dropped.
void record_error(void* ctx, xmlErrorPtr err) {
    if (!ctx || !err || err->level < XML_ERR_ERROR) return;
    auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
    if (!ctxt->_private) return;
    parse_state& st = state_of(ctxt);
    if (!st.first_error.empty()) return;
    st.first_error = err->message ? err->message : "not well-formed XML";
    st.first_error_line = err->line;
}

// Errors that libxml2 raises without a parser context (an encoding converter meeting bytes it
// cannot decode, for one) go to the thread's structured error handler, which would print them.
// While a part is parsed on this thread, that handler keeps them as the parse's own.
thread_local parse_state* current_state = nullptr;

void record_context_free_error(void*, xmlErrorPtr err) {
    if (!current_state || !err || err->level < XML_ERR_ERROR) return;
    if (!current_state->first_error.empty()) return;
    current_state->first_error = err->message ? err->message : "not well-formed XML";
    // The converter runs ahead of the parser, so the parser's own line is not where the bytes
    // are; without a line of its own, the error takes the line where the parse ended.
    current_state->first_error_line = err->line;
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
    current_state->first_error = message;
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
        st.first_error = "Excessive depth in document: " + std::to_string(xmlParserMaxDepth);
        st.first_error_line = xmlSAX2GetLineNumber(ctxt);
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

// Tree building with one element's children streamed: each child is handed to the caller when
// it ends and then freed. Nothing but element children is ever added to the streamed element,
// so the tree builder's merging of adjacent text never meets a freed node.
void fail_stream(xmlParserCtxt* ctxt, parse_state& st) {
    st.failure = std::current_exception();
    xmlStopParser(ctxt);
}

bool inside_streamed_parent(void* ctx) {
    const parse_state& st = state_of(ctx);
    const xmlNode* node = static_cast<xmlParserCtxt*>(ctx)->node;
    return node && node == st.streamed_parent;
}

void streaming_start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                     int nb_namespaces, const xmlChar** namespaces, int nb_attributes,
                     int nb_defaulted, const xmlChar** attributes) {
    auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
    parse_state& st = state_of(ctx);
    const xmlNode* parent = ctxt->node;
    st.tree_sax.startElementNs(ctx, localname, prefix, uri, nb_namespaces, namespaces,
                               nb_attributes, nb_defaulted, attributes);
    if (st.streamed_parent || !ctxt->node || ctxt->node == parent || st.failure) return;
    try {
        if (st.stream->is_parent(ctxt->node)) st.streamed_parent = ctxt->node;
    } catch (...) {
        fail_stream(ctxt, st);
    }
}

void streaming_end(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
    parse_state& st = state_of(ctx);
    xmlNode* ended = ctxt->node;
    st.tree_sax.endElementNs(ctx, localname, prefix, uri);
    if (!ended || !st.streamed_parent || ended->parent != st.streamed_parent) return;
    const xml_node_ptr child(ended);  // freed once taken, whatever happens
    if (!st.failure) {
        try {
            st.stream->take(ended);
        } catch (...) {
            fail_stream(ctxt, st);
        }
    }
}

void streaming_characters(void* ctx, const xmlChar* ch, int len) {
    if (!inside_streamed_parent(ctx)) state_of(ctx).tree_sax.characters(ctx, ch, len);
}

void streaming_whitespace(void* ctx, const xmlChar* ch, int len) {
    if (!inside_streamed_parent(ctx)) state_of(ctx).tree_sax.ignorableWhitespace(ctx, ch, len);
}

void streaming_cdata(void* ctx, const xmlChar* value, int len) {
    if (!inside_streamed_parent(ctx)) state_of(ctx).tree_sax.cdataBlock(ctx, value, len);
}

void streaming_comment(void* ctx, const xmlChar* value) {
    if (!inside_streamed_parent(ctx)) state_of(ctx).tree_sax.comment(ctx, value);
}

void streaming_processing_instruction(void* ctx, const xmlChar* target, const xmlChar* data) {
    if (!inside_streamed_parent(ctx)) {
        state_of(ctx).tree_sax.processingInstruction(ctx, target, data);
    }
}

void streaming_reference(void* ctx, const xmlChar* name) {
    if (!inside_streamed_parent(ctx)) state_of(ctx).tree_sax.reference(ctx, name);
}

// Routes the tree builder's callbacks through the streaming ones, keeping the builder's own.
void stream_children(xmlParserCtxt* ctxt, parse_state& st, const child_stream& stream) {
    st.stream = &stream;
    st.tree_sax = *ctxt->sax;
    xmlSAXHandler& sax = *ctxt->sax;
    sax.startElementNs = streaming_start;
    sax.endElementNs = streaming_end;
    if (sax.characters) sax.characters = streaming_characters;
    if (sax.ignorableWhitespace) sax.ignorableWhitespace = streaming_whitespace;
    if (sax.cdataBlock) sax.cdataBlock = streaming_cdata;
    if (sax.comment) sax.comment = streaming_comment;
    if (sax.processingInstruction) sax.processingInstruction = streaming_processing_instruction;
    if (sax.reference) sax.reference = streaming_reference;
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

xml_doc_ptr parse_xml(const piece_source& next_piece, const std::string& part_name,
                      const child_stream& stream) {
    install_entity_guard();
    xml_parser_ctxt_ptr ctxt(
        xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, part_name.c_str()));
    if (!ctxt) throw error("out of memory parsing " + part_name);
    xmlCtxtUseOptions(ctxt.get(), safe_options);
    parse_state st;
    guard_tree_context(ctxt.get(), st);
    stream_children(ctxt.get(), st, stream);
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
