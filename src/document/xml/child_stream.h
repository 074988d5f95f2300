#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/c_handles.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"

namespace quirelane::document {

// The attributes of an element as the parser reports them when it starts.
class sax_attributes {
  public:
    // libxml2's array: `count` quintuples of local name, prefix, namespace, value start, value
    // end.
    sax_attributes(int count, const xmlChar** values) : count_(count), values_(values) {}

    // The value of the attribute `local_name` in namespace `ns`, if the element has it.
    std::optional<std::string_view> find(std::string_view local_name, std::string_view ns) const;

    // The values of every attribute that names a relationship (names_relationship), in order.
    template <typename Visit>
    void each_relationship_id(Visit&& visit) const {
        for (int i = 0; i < count_; ++i) {
            const xmlChar** a = values_ + 5 * i;
            if (names_relationship(as_view(a[2]), as_view(a[0]))) {
                visit(std::string_view(reinterpret_cast<const char*>(a[3]),
                                       static_cast<std::size_t>(a[4] - a[3])));
            }
        }
    }

  private:
    int count_;
    const xmlChar** values_;
};

// Sees the elements and text inside the streamed element as they are read, whether their tree
// is built or not. Depth 0 is a child of the streamed element.
class child_observer {
  public:
    virtual ~child_observer() = default;
    // The streamed element has started; `ns` is its namespace.
    virtual void parent_started(std::string_view ns) { (void)ns; }
    virtual void start(int depth, std::string_view local_name, std::string_view ns,
                       const sax_attributes& attributes) = 0;
    virtual void end(int depth, std::string_view local_name, std::string_view ns) = 0;
    // Character data (CDATA included) of the element at `depth`.
    virtual void text(int depth, std::string_view text) = 0;
};

// Receives each built child as the text it serialises to: UTF-8, no indentation, namespace
// prefixes as in the part.
class child_text_sink {
  public:
    virtual ~child_text_sink() = default;
    // Called as each element of a built child starts, with its attributes and no children yet.
    virtual void element_started(xmlNode* element) { (void)element; }
    // Called at the end of each element of a built child, the child itself last, while the
    // element's subtree is whole and not yet serialised: the place to change it. Returns false
    // to leave the element out.
    virtual bool element_ended(xmlNode* element) = 0;
    // Whether `element` must reach element_ended with its subtree whole, however large: such an
    // element is never serialised in pieces.
    virtual bool keep_whole(const xmlNode* element) const = 0;
    // The next piece of the current child's text. A child that stays small comes in one piece.
    virtual void piece(std::string_view text) = 0;
    // The current child's text is complete.
    virtual void child_done() = 0;
};

// Whether `element` is its part's root: as child_stream::is_parent, it streams the part's
// top-level elements one at a time.
inline bool is_root_element(const xmlNode* element) {
    return element->parent && element->parent->type == XML_DOCUMENT_NODE;
}

// Where the streamed element and its children stand in the part's bytes, as the parser read them,
// for a reader that copies a child's bytes as they are instead of building it: a child is the
// bytes from the last '<' at or before its start position to its end (the start tag holds no
// other '<', and what stands between the children, text, comments, processing instructions,
// ends before it). Positions count from the part's first byte, a byte order mark included.
struct child_offsets {
    // Whether the positions hold: the part is UTF-8 (libxml2 tells positions in the bytes it read
    // only then, and cheaply), and every position fits.
    bool exact = false;
    // Inside the streamed element's start tag, after its attributes: its '>' is the first at or
    // after it.
    std::uint64_t parent_start = 0;
    // Each child's start, inside its start tag after its name, and end, just past its end tag
    // (or its "/>").
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> ends;
};

// How the children of one element of a part are handed out while it is parsed.
struct child_stream {
    // Asked of each element as it starts, with its ancestors already in the tree, until it
    // accepts one: the element whose children are streamed.
    std::function<bool(const xmlNode* element)> is_parent;
    // Asked as each child starts: whether its tree is built. Empty: every child's is.
    std::function<bool(std::string_view local_name, std::string_view ns)> build;
    // Sees every child's events, built or not; may be null.
    child_observer* observer = nullptr;
    // Asked as each element starts inside a child that is not built (depth 1 and deeper):
    // whether to build that element alone, to be handed whole to `take_captured`, which may
    // keep it.
    std::function<bool(int depth, std::string_view local_name, std::string_view ns)> capture;
    std::function<void(xml_node_ptr element)> take_captured;
    // Given each built child whole, still linked to its parent; it is freed when this returns.
    // Used when `text` is null.
    std::function<void(xmlNode* child)> take;
    // Receives each built child as text instead; a child holding more than about `piece_bytes`
    // of text and markup is serialised in pieces as it is read, so that its tree is never whole.
    child_text_sink* text = nullptr;
    std::size_t piece_bytes = std::size_t{1} << 20;
    // Given the positions of the streamed element and its children, when set.
    child_offsets* offsets = nullptr;
};

// parse_xml of a part that arrives in pieces, with the children of one element streamed
// through `stream` instead of kept: the tree returned holds that element empty. Text, comments
// and processing instructions directly inside the streamed element are dropped. An exception
// from a callback ends the parse and is rethrown.
xml_doc_ptr parse_streaming_children(const piece_source& next_piece, const std::string& part_name,
                                     const child_stream& stream);

}  // namespace quirelane::document
