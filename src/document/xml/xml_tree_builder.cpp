/*
 * Turns parse events into libxml2 nodes appended to a tree under construction. An element is made
 * and linked at once, while character data gathers in a buffer shared by the text and CDATA calls.
 * The calls that make other nodes flush that buffer first, which keeps siblings in document order.
 * The buffer remembers its parent by pointer, so a caller has to flush before it reads or frees
 * that parent, and once more after the last event.
 */
#include "document/xml/xml_tree_builder.h"

#include <libxml/dict.h>

#include <climits>

#include "document/c_handles.h"
#include "document/error.h"
#include "document/xml/xml_names.h"

namespace quirelane::document {
namespace {

// Held character data beyond this is given back to the system once it is linked, so that a
// huge text costs its room once, not twice.
constexpr std::size_t kept_text_room = 1 << 20;

[[noreturn]] void out_of_memory() { throw error("out of memory building the main part"); }

}  // namespace

// A document without a dictionary owns no names, so its nodes get copies.
bool xml_tree_builder::owned_name(const xmlChar* name) const {
    return doc_->dict && xmlDictOwns(doc_->dict, name) == 1;
}

// Takes ownership of `node`, so a failed link frees it. On success the tree owns it, and since
// libxml2 may merge a text node into its neighbour and free it, `node` must not be used
// afterwards.
void xml_tree_builder::link(xmlNode* parent, xmlNode* node) {
    if (!node) out_of_memory();
    xml_node_ptr owned(node);
    if (!xmlAddChild(parent ? parent : reinterpret_cast<xmlNode*>(doc_), node)) out_of_memory();
    owned.release();
}

xmlNode* xml_tree_builder::element(xmlNode* parent, const xmlChar* local_name,
                                   const xmlChar* prefix, const xmlChar* uri, int namespace_count,
                                   const xmlChar** namespaces, int attribute_count,
                                   const xmlChar** attributes) {
    flush();
    xmlNode* node =
        owned_name(local_name)
            ? xmlNewDocNodeEatName(doc_, nullptr, const_cast<xmlChar*>(local_name), nullptr)
            : xmlNewDocNode(doc_, nullptr, local_name, nullptr);
    // Linked before the namespaces are resolved, because xmlSearchNs climbs through the parents; a
    // later throw then also leaves the node to the tree.
    link(parent, node);
    // A declaration libxml2 will not make (of the prefix xml) is left out, as its builder
    // leaves it out.
    for (int i = 0; i < namespace_count; ++i) {
        // The pairs come as prefix, URI but xmlNewNs wants the URI first: pair 1 is read from
        // slots 3 and 2.
        xmlNewNs(node, namespaces[2 * i + 1], namespaces[2 * i]);
    }
    if (uri) {
        xmlNs* ns = xmlSearchNs(doc_, node, prefix);
        if (!ns) ns = xmlNewNs(node, uri, prefix);
        if (!ns) out_of_memory();
        xmlSetNs(node, ns);
    }
    for (int i = 0; i < attribute_count; ++i) {
        const xmlChar** a = attributes + 5 * i;
        // An attribute without a prefix has no namespace; the default one applies to elements
        // only.
        xmlNs* ns = a[1] ? xmlSearchNs(doc_, node, a[1]) : nullptr;
        // The value is a range inside the parser's buffer with no terminator, so it is copied to
        // get a C string.
        value_.assign(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3]));
        const xmlAttr* made =
            owned_name(a[0])
                ? xmlNewNsPropEatName(node, ns, const_cast<xmlChar*>(a[0]), as_xml(value_.c_str()))
                : xmlNewNsProp(node, ns, a[0], as_xml(value_.c_str()));
        if (!made) out_of_memory();
    }
    return node;
}

void xml_tree_builder::hold(xmlNode* parent, std::string_view text, bool cdata) {
    if (!parent) return;  // white space outside the root element
    // Pieces "ab" and "cd" for one parent become a single node "abcd"; a CDATA piece between them
    // would force three nodes.
    if (parent != text_parent_ || cdata != text_is_cdata_) {
        flush();
        text_parent_ = parent;
        text_is_cdata_ = cdata;
    }
    text_.append(text);
}

void xml_tree_builder::text(xmlNode* parent, std::string_view text) { hold(parent, text, false); }

void xml_tree_builder::cdata(xmlNode* parent, std::string_view text) { hold(parent, text, true); }

void xml_tree_builder::flush() {
    if (!text_.empty() && text_parent_) {
        // libxml2 takes the length as an int, so a longer run is refused rather than truncated.
        if (text_.size() > static_cast<std::size_t>(INT_MAX)) out_of_memory();
        const auto* bytes = as_xml(text_.c_str());
        const int size = static_cast<int>(text_.size());
        link(text_parent_, text_is_cdata_ ? xmlNewCDataBlock(doc_, bytes, size)
                                          : xmlNewDocTextLen(doc_, bytes, size));
    }
    text_parent_ = nullptr;
    if (text_.capacity() > kept_text_room) {
        std::string().swap(text_);
    } else {
        text_.clear();
    }
}

void xml_tree_builder::comment(xmlNode* parent, const xmlChar* value) {
    flush();
    link(parent, xmlNewDocComment(doc_, value));
}

void xml_tree_builder::processing_instruction(xmlNode* parent, const xmlChar* target,
                                              const xmlChar* data) {
    flush();
    link(parent, xmlNewDocPI(doc_, target, data));
}

void xml_tree_builder::reference(xmlNode* parent, const xmlChar* name) {
    flush();
    link(parent, xmlNewReference(doc_, name));
}

}  // namespace quirelane::document
