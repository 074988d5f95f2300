#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace quirelane::document {

// Builds nodes from the events of a streamed parse, as libxml2's own tree builder builds them:
// an element with its namespace declarations, in the order they were written, its namespace
// found among its own and its ancestors' declarations, and its attributes; adjacent character
// data as one text node, adjacent CDATA sections as one CDATA node; each comment and processing
// instruction as a node of its own. Nodes are linked last under the parent given, or under the
// document when it is null. Character data is held until flush() or until a node of another
// kind is made, so that it is copied once however many pieces it comes in. Throws
// quirelane::error when memory runs out. Every node belongs to the document given, which must
// outlive the builder's work.
class xml_tree_builder {
  public:
    explicit xml_tree_builder(xmlDoc* doc) : doc_(doc) {}

    // `namespaces` holds (prefix, URI) pairs, `attributes` (local name, prefix, URI, value
    // start, value end) quintuples, as libxml2's SAX2 start-element callback gives them.
    xmlNode* element(xmlNode* parent, const xmlChar* local_name, const xmlChar* prefix,
                     const xmlChar* uri, int namespace_count, const xmlChar** namespaces,
                     int attribute_count, const xmlChar** attributes);
    void text(xmlNode* parent, std::string_view text);
    void cdata(xmlNode* parent, std::string_view text);
    void comment(xmlNode* parent, const xmlChar* value);
    void processing_instruction(xmlNode* parent, const xmlChar* target, const xmlChar* data);
    void reference(xmlNode* parent, const xmlChar* name);

    // Links the character data held as one node under the parent it was given for.
    void flush();

  private:
    // Whether `name` is held by the document's dictionary, as the names a parse with that
    // dictionary reports are: a node then takes it as it is instead of looking it up again.
    bool owned_name(const xmlChar* name) const;
    void link(xmlNode* parent, xmlNode* node);
    void hold(xmlNode* parent, std::string_view text, bool cdata);

    xmlDoc* doc_;
    xmlNode* text_parent_ = nullptr;
    bool text_is_cdata_ = false;
    std::string text_;
    std::string value_;  // an attribute's value, as a C string
};

}  // namespace quirelane::document
