#include "document/child_stream.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <vector>

#include "document/element_serialiser.h"
#include "document/xml_names.h"
#include "document/xml_parse_state.h"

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

// What the streaming callbacks of one parse keep, reached through parse_state::user.
struct streaming {
    explicit streaming(const child_stream& s) : stream(s) {}

    const child_stream& stream;
    // The tree builder's own callbacks, which the streaming ones call.
    xmlSAXHandler builder{};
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
};

streaming& streaming_of(void* ctx) { return *static_cast<streaming*>(state_of(ctx).user); }

xmlParserCtxt* context(void* ctx) { return static_cast<xmlParserCtxt*>(ctx); }

// The tree builder appends text to the last text node it made, keeping that node's length
// itself; once the tree has been changed under it (nodes moved, left out or freed), the last
// child may be another text node, so it is told to measure again rather than trust its count.
void tree_changed(void* ctx) { context(ctx)->nodemem = 0; }

bool failed(void* ctx) { return static_cast<bool>(state_of(ctx).failure); }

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
void hand_out_what_is_complete(void* ctx, streaming& s) {
    std::vector<xmlNode*> path;
    for (xmlNode* n = context(ctx)->node; n; n = n->parent) {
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

void grew(void* ctx, streaming& s, std::size_t bytes) {
    s.held += bytes;
    if (s.stream.text && s.held > s.stream.piece_bytes && s.whole.empty() && s.child) {
        hand_out_what_is_complete(ctx, s);
        tree_changed(ctx);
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

void on_start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
              int nb_namespaces, const xmlChar** namespaces, int nb_attributes, int nb_defaulted,
              const xmlChar** attributes) {
    streaming& s = streaming_of(ctx);
    if (failed(ctx)) return;
    if (!s.inside) {
        const xmlNode* before = context(ctx)->node;
        s.builder.startElementNs(ctx, localname, prefix, uri, nb_namespaces, namespaces,
                                 nb_attributes, nb_defaulted, attributes);
        xmlNode* started = context(ctx)->node;
        if (s.parent || !started || started == before) return;
        try {
            if (s.stream.is_parent(started)) {
                s.parent = started;
                s.inside = true;
                s.level = 0;
                if (s.stream.observer) s.stream.observer->parent_started(as_view(uri));
            }
        } catch (...) {
            record_failure(ctx);
        }
        return;
    }
    const int depth = s.level;
    try {
        if (depth == 0) {
            s.building = !s.stream.build || s.stream.build(as_view(localname), as_view(uri));
        }
        if (s.stream.observer) {
            s.stream.observer->start(depth, as_view(localname), as_view(uri),
                                     sax_attributes(nb_attributes, attributes));
        }
    } catch (...) {
        record_failure(ctx);
        return;
    }
    ++s.level;
    if (!s.building) {
        if (s.captured_level < 0) {
            try {
                if (!s.stream.capture ||
                    !s.stream.capture(depth, as_view(localname), as_view(uri))) {
                    return;
                }
            } catch (...) {
                record_failure(ctx);
                return;
            }
            s.captured_level = depth;
        }
        s.builder.startElementNs(ctx, localname, prefix, uri, nb_namespaces, namespaces,
                                 nb_attributes, nb_defaulted, attributes);
        if (depth == s.captured_level) s.captured = context(ctx)->node;
        return;
    }
    const xmlNode* before = context(ctx)->node;
    s.builder.startElementNs(ctx, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes,
                             nb_defaulted, attributes);
    xmlNode* started = context(ctx)->node;
    if (!started || started == before) return;
    if (depth == 0) s.child = started;
    if (!s.stream.text) return;
    try {
        s.stream.text->element_started(started);
        tree_changed(ctx);
        if (s.stream.text->keep_whole(started)) s.whole.push_back(started);
        std::size_t bytes = element_cost;
        for (int i = 0; i < nb_attributes; ++i) {
            bytes += static_cast<std::size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]);
        }
        grew(ctx, s, bytes);
    } catch (...) {
        record_failure(ctx);
    }
}

void on_end(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    streaming& s = streaming_of(ctx);
    if (!s.inside || s.level == 0) {
        if (s.inside) s.inside = false;  // the parent itself ends
        s.builder.endElementNs(ctx, localname, prefix, uri);
        return;
    }
    const int depth = --s.level;
    if (failed(ctx)) return;
    try {
        if (s.stream.observer) s.stream.observer->end(depth, as_view(localname), as_view(uri));
    } catch (...) {
        record_failure(ctx);
        return;
    }
    if (!s.building) {
        if (s.captured_level < 0) return;
        s.builder.endElementNs(ctx, localname, prefix, uri);
        if (depth != s.captured_level) return;
        xml_node_ptr captured(s.captured);
        s.captured = nullptr;
        s.captured_level = -1;
        try {
            if (captured && s.stream.take_captured) s.stream.take_captured(std::move(captured));
        } catch (...) {
            record_failure(ctx);
        }
        return;
    }
    xmlNode* const ended = context(ctx)->node;
    s.builder.endElementNs(ctx, localname, prefix, uri);
    if (depth == 0) {
        s.building = false;
        s.child = nullptr;
    }
    try {
        if (s.stream.text) {
            ended_as_text(s, ended, depth);
            tree_changed(ctx);
        } else if (depth == 0) {
            const xml_node_ptr child(ended);  // freed once taken, whatever happens
            s.stream.take(ended);
        }
    } catch (...) {
        record_failure(ctx);
    }
}

// Character data and CDATA go the same way; `forward` is the tree builder's handler for the kind.
void on_text(void* ctx, const xmlChar* text, int length, charactersSAXFunc forward) {
    streaming& s = streaming_of(ctx);
    if (!s.inside) {
        forward(ctx, text, length);
        return;
    }
    // Text directly in the streamed element is dropped.
    if (s.level == 0 || failed(ctx)) return;
    try {
        if (s.stream.observer) {
            s.stream.observer->text(s.level - 1,
                                    std::string_view(reinterpret_cast<const char*>(text),
                                                     static_cast<std::size_t>(length)));
        }
        if (!s.building) {
            if (s.captured_level >= 0) forward(ctx, text, length);
            return;
        }
        forward(ctx, text, length);
        if (s.stream.text) grew(ctx, s, static_cast<std::size_t>(length));
    } catch (...) {
        record_failure(ctx);
    }
}

void on_characters(void* ctx, const xmlChar* text, int length) {
    on_text(ctx, text, length, streaming_of(ctx).builder.characters);
}

void on_cdata(void* ctx, const xmlChar* text, int length) {
    on_text(ctx, text, length, streaming_of(ctx).builder.cdataBlock);
}

// Comments and processing instructions go into built children only.
bool into_tree(void* ctx) {
    const streaming& s = streaming_of(ctx);
    return !s.inside || (s.level > 0 && (s.building || s.captured_level >= 0));
}

void on_comment(void* ctx, const xmlChar* value) {
    if (into_tree(ctx)) streaming_of(ctx).builder.comment(ctx, value);
}

void on_processing_instruction(void* ctx, const xmlChar* target, const xmlChar* data) {
    if (into_tree(ctx)) streaming_of(ctx).builder.processingInstruction(ctx, target, data);
}

void on_reference(void* ctx, const xmlChar* name) {
    if (into_tree(ctx)) streaming_of(ctx).builder.reference(ctx, name);
}

}  // namespace

xml_doc_ptr parse_streaming_children(const piece_source& next_piece, const std::string& part_name,
                                     const child_stream& stream) {
    streaming s(stream);
    return parse_tree_in_pieces(next_piece, part_name, [&s](xmlParserCtxt* ctxt) {
        state_of(ctxt).user = &s;
        s.builder = *ctxt->sax;
        xmlSAXHandler& sax = *ctxt->sax;
        sax.startElementNs = on_start;
        sax.endElementNs = on_end;
        if (sax.characters) sax.characters = on_characters;
        if (sax.ignorableWhitespace) sax.ignorableWhitespace = on_characters;
        if (sax.cdataBlock) sax.cdataBlock = on_cdata;
        if (sax.comment) sax.comment = on_comment;
        if (sax.processingInstruction) sax.processingInstruction = on_processing_instruction;
        if (sax.reference) sax.reference = on_reference;
    });
}

}  // namespace quirelane::document
