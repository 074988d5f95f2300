#include "document/xml/xml_parser.h"

#include <libxml/SAX2.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "document/error.h"
#include "document/limits.h"
#include "document/xml/xml_parse_state.h"

namespace quirelane::document {
namespace {

// Well-formed, non-validating parsing only. XML_PARSE_NONET forbids network access; DTD loading,
// XML_PARSE_HUGE and recovery are deliberately absent. Streamed parts also have their entities
// replaced (XML_PARSE_NOENT): with every DTD refused only the five predefined ones and
// character references exist, and the callbacks then get attribute values as plain text, as a
// tree holds them.
constexpr int tree_options = XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_BIG_LINES;
constexpr int stream_options = tree_options | XML_PARSE_NOENT;

// libxml2 2.12 made the error given to a structured handler const.
#if LIBXML_VERSION >= 21200
using error_record = const xmlError*;
#else
using error_record = xmlError*;
#endif

// The parse under way on this thread, innermost last through `previous`.
thread_local parse_state* active = nullptr;

// Makes a parse the active one on its thread while it lives. The thread's handlers of errors
// that come without a parser context are installed the first time.
class active_scope {
  public:
    explicit active_scope(parse_state& st);
    ~active_scope() { active = previous_; }
    active_scope(const active_scope&) = delete;
    active_scope& operator=(const active_scope&) = delete;

  private:
    parse_state* previous_;
};

// Keeps `message` as the parse's first error unless it has one, or was stopped by its caller
// (libxml2 may report the stop itself as an error). Called from libxml2's frames: when memory
// runs out for the text, the parse goes on without it.
void keep_first_error(parse_state& st, const char* message, int line) noexcept {
    if (st.stopped || !st.first_error.empty()) return;
    try {
        st.first_error = message ? message : "not well-formed XML";
        st.first_error_line = line;
    } catch (...) {
    }
}

// Keeps the first error of the parse instead of libxml2's default printing to stderr. Warnings
// (such as a relative namespace URI) are not faults of the part and are dropped.
void record_error(void*, error_record err) {
    if (!active || !err || err->level < XML_ERR_ERROR) return;
    keep_first_error(*active, err->message, err->line);
}

// Errors that libxml2 raises without a parser context (an encoding converter meeting bytes it
// cannot decode, for one) go to the thread's structured handler, which keeps them as the
// active parse's own; with no parse under way they are dropped, never printed. The converter
// runs ahead of the parser, so the parser's own line is not where the bytes are; without a line
// of its own, the error takes the line where the parse ended.
void record_context_free_error(void*, error_record err) {
    if (!active || !err || err->level < XML_ERR_ERROR) return;
    keep_first_error(*active, err->message, err->line);
}

// A few of libxml2's errors skip the structured handler and go to the generic one, which
// prints them ("xmlParseChunk: encoder error" when a converter fails in a pushed piece). They
// too are kept as the active parse's own.
void record_generic_error(void*, const char* format, ...) {
    if (!active || !active->first_error.empty()) return;
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    keep_first_error(*active, message, 0);
}

xmlParserInputPtr deny_external_entity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

active_scope::active_scope(parse_state& st) : previous_(active) {
    static const bool process_guarded = [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(deny_external_entity);
        return true;
    }();
    (void)process_guarded;
    thread_local const bool thread_guarded = [] {
        xmlSetStructuredErrorFunc(nullptr, record_context_free_error);
        xmlSetGenericErrorFunc(nullptr, record_generic_error);
        return true;
    }();
    (void)thread_guarded;
    active = &st;
}

// A DOCTYPE is an error in a package part; stop before any declaration inside it is read.
void refuse_dtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    active_parse().saw_dtd = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(ctx));
}

// `sax` with the guards of every parse: DTDs refused, errors kept instead of printed.
xmlSAXHandler guarded(const xmlSAXHandler& sax) {
    xmlSAXHandler handler = sax;
    handler.initialized = XML_SAX2_MAGIC;
    handler.internalSubset = refuse_dtd;
    handler.externalSubset = nullptr;
    handler.serror = record_error;
    handler.error = nullptr;
    handler.warning = nullptr;
    return handler;
}

void set_options(xmlParserCtxt* ctxt, int options) {
#if LIBXML_VERSION >= 21300
    xmlCtxtSetOptions(ctxt, options);
#else
    xmlCtxtUseOptions(ctxt, options);
#endif
}

// The deepest nesting a parsed part may have: libxml2's own limit when it builds a tree
// without XML_PARSE_HUGE. A streamed part is held to it too, so that a part that cannot be
// opened cannot be listed either.
constexpr unsigned max_depth = limits::max_element_depth;

void depth_checked_start(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                         const xmlChar* uri, int nb_namespaces, const xmlChar** namespaces,
                         int nb_attributes, int nb_defaulted, const xmlChar** attributes) {
    parse_state& st = active_parse();
    if (++st.depth > max_depth + 1) {
        auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
        st.too_deep = true;
        char message[64];
        std::snprintf(message, sizeof message, "Excessive depth in document: %u", max_depth);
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
    parse_state& st = active_parse();
    --st.depth;
    if (st.user_sax->endElementNs) st.user_sax->endElementNs(ctx, localname, prefix, uri);
}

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

bool is_blank(std::string_view bytes) {
    return bytes.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

[[noreturn]] void throw_parse_error(xmlParserCtxt* ctxt, const parse_state& st,
                                    const std::string& part_name) {
    const xmlError* err = xmlCtxtGetLastError(ctxt);
    int line = (err && err->line > 0) ? err->line : xmlSAX2GetLineNumber(ctxt);
    std::string message = (err && err->message) ? err->message : "";
    if (!st.saw_dtd && !st.first_error.empty()) {
        message = st.first_error;
        if (st.first_error_line > 0) line = st.first_error_line;
    }
    const std::string where = part_name + " line " + std::to_string(line) + ": ";
    if (st.saw_dtd) throw error(where + "DTD declarations are not allowed");
    throw error(where + readable(message));
}

// What the parse met before any stop of its caller: a DTD, nesting too deep, an error.
bool is_faulty(const parse_state& st) {
    return st.saw_dtd || st.too_deep || !st.first_error.empty();
}

// Pushes the pieces into a push parser's context and ends the parse. Returns false when the
// caller stopped it early. Throws the parse's first error, or what a callback recorded.
bool push_pieces(xmlParserCtxt* ctxt, parse_state& st, const piece_source& next_piece,
                 const std::string& part_name) {
    const auto after_chunk = [&](int rc) {
        if (st.failure) std::rethrow_exception(st.failure);
        // A fault met before the caller stopped the parse still counts.
        if (is_faulty(st)) throw_parse_error(ctxt, st, part_name);
        if (st.stopped) return false;
        if (rc != 0) throw_parse_error(ctxt, st, part_name);
        return true;
    };
    bool blank = true;
    std::string_view piece;
    while (next_piece(piece)) {
        if (piece.empty()) continue;
        if (piece.size() > static_cast<std::size_t>(INT_MAX)) {
            throw error("document too large: " + part_name + " cannot be parsed");
        }
        blank = blank && is_blank(piece);
        if (!after_chunk(xmlParseChunk(ctxt, piece.data(), static_cast<int>(piece.size()), 0))) {
            return false;
        }
    }
    // The push parser calls an empty part "extra content at the end"; say what the tree parser
    // says.
    if (blank) throw error(part_name + " line 1: Document is empty");
    return after_chunk(xmlParseChunk(ctxt, nullptr, 0, 1));
}

// The parser context of one part: the callbacks `sax` with the guards, the options given.
xml_parser_ctxt_ptr new_context(xmlSAXHandler sax, int options, const std::string& part_name) {
    xml_parser_ctxt_ptr ctxt(xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, part_name.c_str()));
    if (!ctxt) throw error("out of memory parsing " + part_name);
    set_options(ctxt.get(), options);
    return ctxt;
}

// The document the tree builder made, handed over to the caller.
xml_doc_ptr take_document(xmlParserCtxt* ctxt) {
#if LIBXML_VERSION >= 21400
    return xml_doc_ptr(xmlCtxtGetDocument(ctxt));
#else
    // Before 2.14 the context has no call that hands its document over; it never frees the
    // document itself, so whoever reads it owns it.
    return xml_doc_ptr(ctxt->myDoc);
#endif
}

// The pieces of a part as libxml2 pulls them, in whatever sizes it asks for.
struct pulled_pieces {
    const piece_source& next;
    std::string_view piece;
    bool ended = false;  // the pieces said so, and are asked no more
    // What the pieces threw; the parse then ends as if the part did.
    std::exception_ptr failure;
};

// Called by libxml2: fills `buffer` as far as the pieces go, so that it never sees a part cut
// where a piece ends (a first piece shorter than a byte order mark, say). Nothing is thrown
// through its frames.
int read_pieces(void* context, char* buffer, int len) {
    auto& in = *static_cast<pulled_pieces*>(context);
    const std::size_t wanted = len > 0 ? static_cast<std::size_t>(len) : 0;
    std::size_t filled = 0;
    try {
        while (filled < wanted) {
            if (in.piece.empty() && (in.ended || !in.next(in.piece))) {
                in.ended = true;
                break;
            }
            const std::size_t n = std::min(in.piece.size(), wanted - filled);
            std::memcpy(buffer + filled, in.piece.data(), n);
            in.piece.remove_prefix(n);
            filled += n;
        }
    } catch (...) {
        in.failure = std::current_exception();
        return -1;
    }
    return static_cast<int>(filled);
}

// `sax` with the guards of every parse and the depth check of every stream.
xmlSAXHandler stream_guarded(const xmlSAXHandler& sax) {
    xmlSAXHandler handler = guarded(sax);
    handler.startElementNs = depth_checked_start;
    handler.endElementNs = depth_checked_end;
    return handler;
}

}  // namespace

parse_state& active_parse() { return *active; }

void record_failure() {
    parse_state& st = active_parse();
    st.failure = std::current_exception();
    xmlStopParser(st.context);
}

xml_doc_ptr parse_xml(std::string_view bytes, const std::string& part_name) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw error("document too large: " + part_name + " cannot be parsed");
    }
    xmlSAXHandler tree_builder{};
    xmlSAXVersion(&tree_builder, 2);
    parse_state st;
    const active_scope scope(st);
    const xml_parser_ctxt_ptr ctxt = new_context(guarded(tree_builder), tree_options, part_name);
    st.context = ctxt.get();
    if (is_blank(bytes)) throw error(part_name + " line 1: Document is empty");
    const int rc = xmlParseChunk(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), 1);
    // Taken before anything is thrown, so that it is freed once whatever happens.
    xml_doc_ptr doc = take_document(ctxt.get());
    if (rc != 0 || !doc || is_faulty(st) || doc->intSubset || doc->extSubset) {
        throw_parse_error(ctxt.get(), st, part_name);
    }
    return doc;
}

void stream_xml(const piece_source& next_piece, const std::string& part_name,
                const xmlSAXHandler& sax, void* user) {
    parse_state st;
    st.user = user;
    st.user_sax = &sax;
    const active_scope scope(st);
    const xml_parser_ctxt_ptr ctxt = new_context(stream_guarded(sax), stream_options, part_name);
    st.context = ctxt.get();
    push_pieces(ctxt.get(), st, next_piece, part_name);
}

bool stream_well_formed_xml(const piece_source& next_piece, const std::string& part_name,
                            const xmlSAXHandler& sax, void* user) {
    parse_state st;
    st.user = user;
    st.user_sax = &sax;
    const active_scope scope(st);
    pulled_pieces in{.next = next_piece, .piece = {}, .ended = false, .failure = nullptr};
    xmlSAXHandler handler = stream_guarded(sax);
    const xml_parser_ctxt_ptr ctxt(xmlCreateIOParserCtxt(&handler, nullptr, read_pieces, nullptr,
                                                         &in, XML_CHAR_ENCODING_NONE));
    if (!ctxt) throw error("out of memory parsing " + part_name);
    set_options(ctxt.get(), stream_options);
    st.context = ctxt.get();
    const int rc = xmlParseDocument(ctxt.get());
    if (in.failure || st.failure || is_faulty(st)) return false;
    return st.stopped || rc == 0;
}

xml_doc_ptr start_document(void* parser_context) {
    auto* ctxt = static_cast<xmlParserCtxt*>(parser_context);
    xmlSAX2StartDocument(ctxt);
    return take_document(ctxt);
}

std::uint64_t input_position(void* parser_context) {
    // libxml2 2.15 marks the call deprecated, and has no other that tells the position in the
    // bytes read rather than in their UTF-8 text; for a UTF-8 part the two are one.
#if LIBXML_VERSION >= 21500 && defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#elif LIBXML_VERSION >= 21500 && defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4996)
#endif
    const long at = xmlByteConsumed(static_cast<xmlParserCtxt*>(parser_context));
#if LIBXML_VERSION >= 21500 && defined(__GNUC__)
#pragma GCC diagnostic pop
#elif LIBXML_VERSION >= 21500 && defined(_MSC_VER)
#pragma warning(pop)
#endif
    return at < 0 ? UINT64_MAX : static_cast<std::uint64_t>(at);
}

void* stream_user(void*) { return active_parse().user; }

void stop_stream(void* parser_context) {
    active_parse().stopped = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(parser_context));
}

}  // namespace quirelane::document
