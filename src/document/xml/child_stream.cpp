#include "document/xml/child_stream.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "document/error.h"
#include "document/xml/element_serialiser.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parse_state.h"
#include "document/xml/xml_tree_builder.h"

namespace quirelane::document {

std::optional<std::string_view> sax_attributes::find(std::string_view local_name,
                                                     std::string_view ns) const {
    for (int i = 0; i < count_; ++i) {
        const xmlChar** a = values_ + 5 * i;
        if (as_view(a[0]) == local_name && as_view(a[2]) == ns) {
            return std::string_view(reinterpret_cast<const char*>(a[3]),
                                    static_cast<std::size_t>(a[4] - a[3]));
        }
    }
    return std::nullopt;
}

namespace {

// What the streaming callbacks of one parse keep, reached through stream_user().
struct streaming {
    explicit streaming(const child_stream& s) : stream(s) {}

    const child_stream& stream;
    xml_doc_ptr doc;
    std::optional<xml_tree_builder> builder;
    // The built elements open now, innermost last: the streamed element's ancestors, itself,
    // and within it the built child or the captured element and their open descendants.
    std::vector<xmlNode*> open;
    xmlNode* parent = nullptr;  // the element whose children are streamed, once found
    bool inside = false;        // between the parent's start and end
    int level = 0;              // open elements below the parent
    bool building = false;      // the current child's tree is built
    xmlNode* child = nullptr;   // the current child, while it is built
    // An element of an unbuilt child built alone, and the level it started at.
    xmlNode* captured = nullptr;
    int captured_level = -1;
    // Text only: the serialiser, how much the current child's tree holds, the open elements
    // whose start tag has been handed out (a path from the child down) and the open elements
    // that must stay whole.
    element_serialiser serialiser;
    std::size_t held = 0;
    std::vector<xmlNode*> opened;
    std::vector<xmlNode*> whole;
    // Set once a callback failed: the parse is ending, nothing more is built.
    bool failed = false;
    // The part's first bytes, kept when the offsets are asked for: they say its encoding.
    std::string head;

    xmlNode* current() const { return open.empty() ? nullptr : open.back(); }
};

streaming& streaming_of() { return *static_cast<streaming*>(active_parse().user); }

// A callback's failure ends the parse, which throws it.
void fail(streaming& s) {
    s.failed = true;
    record_failure();
}

// About what an element costs in the tree beyond its text.
constexpr std::size_t element_cost = 96;

// The start tag of an element with children, as the serialiser writes it.
std::string start_tag(streaming& s, xmlNode* element) {
    xmlNode* const children = element->children;
    xmlNode* const last = element->last;
    element->children = element->last = nullptr;
    std::string text(s.serialiser.serialise(element->doc, element));  // "<a .../>"
    element->children = children;
    element->last = last;
    text.erase(text.size() - 2);
    text += '>';
    return text;
}

std::string end_tag(const xmlNode* element) {
    std::string text = "</";
    if (element->ns && element->ns->prefix) {
        text += as_view(element->ns->prefix);
        text += ':';
    }
    text += as_view(element->name);
    text += '>';
    return text;
}

// Hands out the children of `element` up to (not including) `stop`, and frees them.
void hand_out_children(streaming& s, xmlNode* element, const xmlNode* stop) {
    for (xmlNode* c = element->children; c && c != stop;) {
        xmlNode* const next = c->next;
        s.stream.text->piece(s.serialiser.serialise(c->doc, c));
        xml_node_ptr freed(c);
        c = next;
    }
}

// A child that has grown too large is handed out as far as it is complete: the start tags of
// the open elements from the child down, and every completed element and text before them.
void hand_out_what_is_complete(streaming& s) {
    s.builder->flush();
    std::vector<xmlNode*> path;
    for (xmlNode* n = s.current(); n; n = n->parent) {
        path.push_back(n);
        if (n == s.child) break;
    }
    if (path.empty() || path.back() != s.child) return;
    for (std::size_t k = path.size(); k-- > 0;) {
        xmlNode* const element = path[k];
        const std::size_t from_top = path.size() - 1 - k;
        if (from_top >= s.opened.size()) {
            s.stream.text->piece(start_tag(s, element));
            s.opened.push_back(element);
        }
        hand_out_children(s, element, k > 0 ? path[k - 1] : nullptr);
    }
    s.held = 0;
}

void grew(streaming& s, std::size_t bytes) {
    s.held += bytes;
    if (s.stream.text && s.held > s.stream.piece_bytes && s.whole.empty() && s.child) {
        hand_out_what_is_complete(s);
    }
}

// An element of a built child has ended, in text mode.
void ended_as_text(streaming& s, xmlNode* element, int depth) {
    child_text_sink& sink = *s.stream.text;
    if (!s.whole.empty() && s.whole.back() == element) s.whole.pop_back();
    const bool was_opened = !s.opened.empty() && s.opened.back() == element;
    // An element whose start is out already is ended as it stands.
    const bool keep = sink.element_ended(element) || was_opened;
    if (!keep) {
        xml_node_ptr dropped(element);
    } else if (was_opened) {
        hand_out_children(s, element, nullptr);
        sink.piece(end_tag(element));
        s.opened.pop_back();
        xml_node_ptr done(element);
    } else if (depth == 0) {
        sink.piece(s.serialiser.serialise(element->doc, element));
        xml_node_ptr done(element);
    }
    if (depth == 0) {
        sink.child_done();
        s.held = 0;
    }
}

// How much of the part's beginning is kept to find its encoding: its XML declaration, unless
// that is longer than any sensible one.
constexpr std::size_t head_bytes = 1024;

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_utf8_name(std::string_view name) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "utf-8" || lower == "utf8";
}

// Whether a part that begins with `head` is read as UTF-8: no byte order mark but UTF-8's, an
// 8-bit first character, and an XML declaration, if any, that names UTF-8 or no encoding.
bool reads_as_utf8(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    if (head.empty() || (head[0] != '<' && !is_xml_space(head[0]))) return false;
    if (!head.starts_with("<?xml") || head.size() < 6 || !is_xml_space(head[5])) return true;
    const auto declaration_end = head.find("?>");
    if (declaration_end == std::string_view::npos) return false;
    std::string_view declaration = head.substr(0, declaration_end);
    const auto at = declaration.find("encoding");
    if (at == std::string_view::npos) return true;
    declaration.remove_prefix(at + 8);
    while (!declaration.empty() && (is_xml_space(declaration[0]) || declaration[0] == '=')) {
        declaration.remove_prefix(1);
    }
    if (declaration.empty()) return false;
    const char quote = declaration[0];
    declaration.remove_prefix(1);
    return is_utf8_name(declaration.substr(0, declaration.find(quote)));
}

// Where the parse stands, kept in `to` while the offsets hold.
void keep_position(child_offsets& offsets, void* ctx, std::vector<std::uint32_t>& to) {
    if (!offsets.exact) return;
    const std::uint64_t at = input_position(ctx);
    if (at > std::numeric_limits<std::uint32_t>::max()) {
        offsets.exact = false;
        offsets.starts.clear();
        offsets.ends.clear();
        return;
    }
    to.push_back(static_cast<std::uint32_t>(at));
}

void on_start_document(void* ctx) {
    streaming& s = streaming_of();
    try {
        s.doc = start_document(ctx);
        if (s.doc) s.builder.emplace(s.doc.get());
    } catch (...) {
        fail(s);
    }
}

void on_start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
              int nb_namespaces, const xmlChar** namespaces, int nb_attributes, int,
              const xmlChar** attributes) {
    streaming& s = streaming_of();
    // Without a document the parse has failed already, and says so itself.
    if (s.failed || !s.builder) return;
    const auto build = [&](xmlNode* parent) {
        xmlNode* started = s.builder->element(parent, localname, prefix, uri, nb_namespaces,
                                              namespaces, nb_attributes, attributes);
        s.open.push_back(started);
        return started;
    };
    try {
        if (!s.inside) {
            xmlNode* started = build(s.current());
            if (!s.parent && s.stream.is_parent(started)) {
                s.parent = started;
                s.inside = true;
                s.level = 0;
                if (child_offsets* offsets = s.stream.offsets) {
                    offsets->exact = reads_as_utf8(s.head);
                    if (offsets->exact) offsets->parent_start = input_position(ctx);
                }
                if (s.stream.observer) s.stream.observer->parent_started(as_view(uri));
            }
            return;
        }
        const int depth = s.level;
        if (depth == 0) {
            s.building = !s.stream.build || s.stream.build(as_view(localname), as_view(uri));
            if (s.stream.offsets) keep_position(*s.stream.offsets, ctx, s.stream.offsets->starts);
        }
        if (s.stream.observer) {
            s.stream.observer->start(depth, as_view(localname), as_view(uri),
                                     sax_attributes(nb_attributes, attributes));
        }
        ++s.level;
        if (!s.building) {
            if (s.captured_level < 0) {
                if (!s.stream.capture ||
                    !s.stream.capture(depth, as_view(localname), as_view(uri))) {
                    return;
                }
                s.captured_level = depth;
                s.captured = build(s.parent);
                return;
            }
            build(s.current());
            return;
        }
        xmlNode* started = build(s.current());
        if (depth == 0) s.child = started;
        if (!s.stream.text) return;
        s.stream.text->element_started(started);
        if (s.stream.text->keep_whole(started)) s.whole.push_back(started);
        std::size_t bytes = element_cost;
        for (int i = 0; i < nb_attributes; ++i) {
            bytes += static_cast<std::size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]);
        }
        grew(s, bytes);
    } catch (...) {
        fail(s);
    }
}

void on_end(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar* uri) {
    streaming& s = streaming_of();
    if (s.failed || !s.builder) return;
    try {
        if (!s.inside || s.level == 0) {
            s.inside = false;  // when it was inside, the parent itself ends
            s.builder->flush();
            s.open.pop_back();
            return;
        }
        const int depth = --s.level;
        if (depth == 0 && s.stream.offsets) {
            keep_position(*s.stream.offsets, ctx, s.stream.offsets->ends);
        }
        if (s.stream.observer) s.stream.observer->end(depth, as_view(localname), as_view(uri));
        if (!s.building) {
            if (s.captured_level < 0) return;
            s.builder->flush();
            s.open.pop_back();
            if (depth != s.captured_level) return;
            xml_node_ptr captured(s.captured);
            s.captured = nullptr;
            s.captured_level = -1;
            if (s.stream.take_captured) s.stream.take_captured(std::move(captured));
            return;
        }
        s.builder->flush();
        xmlNode* const ended = s.open.back();
        s.open.pop_back();
        if (depth == 0) {
            s.building = false;
            s.child = nullptr;
        }
        if (s.stream.text) {
            ended_as_text(s, ended, depth);
        } else if (depth == 0) {
            const xml_node_ptr child(ended);  // freed once taken, whatever happens
            s.stream.take(ended);
        }
    } catch (...) {
        fail(s);
    }
}

// Whether character data, comments and the like go into the tree: outside the streamed
// element, and inside it within a built child or a captured element.
bool into_tree(const streaming& s) {
    return !s.inside || (s.level > 0 && (s.building || s.captured_level >= 0));
}

// Character data and CDATA go the same way.
void on_text(const xmlChar* text, int length, bool cdata) {
    streaming& s = streaming_of();
    if (s.failed || !s.builder) return;
    const std::string_view chars(reinterpret_cast<const char*>(text),
                                 static_cast<std::size_t>(length));
    try {
        // Text directly in the streamed element is dropped.
        if (s.inside && s.level == 0) return;
        if (s.inside && s.stream.observer) s.stream.observer->text(s.level - 1, chars);
        if (!into_tree(s)) return;
        if (cdata) {
            s.builder->cdata(s.current(), chars);
        } else {
            s.builder->text(s.current(), chars);
        }
        if (s.inside && s.building && s.stream.text) grew(s, chars.size());
    } catch (...) {
        fail(s);
    }
}

void on_characters(void*, const xmlChar* text, int length) { on_text(text, length, false); }

void on_cdata(void*, const xmlChar* text, int length) { on_text(text, length, true); }

// Comments, processing instructions and references go into the tree where text does.
template <typename Make>
void into_tree_as(Make make) {
    streaming& s = streaming_of();
    if (s.failed || !s.builder || !into_tree(s)) return;
    try {
        make(*s.builder, s.current());
    } catch (...) {
        fail(s);
    }
}

void on_comment(void*, const xmlChar* value) {
    into_tree_as([value](xml_tree_builder& b, xmlNode* parent) { b.comment(parent, value); });
}

void on_processing_instruction(void*, const xmlChar* target, const xmlChar* data) {
    into_tree_as([target, data](xml_tree_builder& b, xmlNode* parent) {
        b.processing_instruction(parent, target, data);
    });
}

void on_reference(void*, const xmlChar* name) {
    into_tree_as([name](xml_tree_builder& b, xmlNode* parent) { b.reference(parent, name); });
}

}  // namespace

xml_doc_ptr parse_streaming_children(const piece_source& next_piece, const std::string& part_name,
                                     const child_stream& stream) {
    streaming s(stream);
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startDocument = on_start_document;
    sax.startElementNs = on_start;
    sax.endElementNs = on_end;
    sax.characters = on_characters;
    sax.ignorableWhitespace = on_characters;
    sax.cdataBlock = on_cdata;
    sax.comment = on_comment;
    sax.processingInstruction = on_processing_instruction;
    sax.reference = on_reference;
    if (stream.offsets) {
        *stream.offsets = {};
        const piece_source keeping_head = [&](std::string_view& piece) {
            if (!next_piece(piece)) return false;
            if (s.head.size() < head_bytes) s.head += piece.substr(0, head_bytes - s.head.size());
            return true;
        };
        stream_xml(keeping_head, part_name, sax, &s);
    } else {
        stream_xml(next_piece, part_name, sax, &s);
    }
    if (!s.doc) throw error(part_name + " line 1: Document is empty");
    return std::move(s.doc);
}

}  // namespace quirelane::document
