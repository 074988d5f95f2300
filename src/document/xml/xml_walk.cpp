/*
 * Searches a subtree by stepping from element to element in document order, without recursion or
 * XPath. Both searches repeat the same step from the context node until it yields null; one starts
 * below the context, the other at it.
 */
#include "document/xml/xml_walk.h"

#include "document/c_handles.h"
#include "document/xml/xml_names.h"

namespace quirelane::document {

xmlNode* next_element(xmlNode* node, const xmlNode* root) {
    for (xmlNode* c = node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) return c;
    }
    // With no element child, climbs until an ancestor has a later element sibling. Stopping at
    // `root` keeps its own siblings out: in a(b(c), d) with root b, the step after c is null, not
    // d.
    for (; node && node != root; node = node->parent) {
        for (xmlNode* s = node->next; s; s = s->next) {
            if (s->type == XML_ELEMENT_NODE) return s;
        }
    }
    return nullptr;
}

std::optional<std::string> first_descendant_attribute(xmlNode* context, std::string_view ns,
                                                      std::string_view element,
                                                      std::string_view attribute) {
    for (xmlNode* n = next_element(context, context); n; n = next_element(n, context)) {
        if (!is_element(n, ns, element)) continue;
        for (xmlAttr* a = n->properties; a; a = a->next) {
            // An attribute written without a prefix has no namespace and never matches, even on a
            // matching element.
            if (a->ns && as_view(a->name) == attribute && as_view(a->ns->href) == ns) {
                xml_char_ptr value(xmlNodeGetContent(reinterpret_cast<xmlNode*>(a)));
                return std::string(as_view(value.get()));
            }
        }
    }
    return std::nullopt;
}

std::vector<xmlNode*> descendants_or_self(xmlNode* context, std::string_view ns,
                                          std::string_view element) {
    std::vector<xmlNode*> found;
    if (context->type != XML_ELEMENT_NODE) return found;
    for (xmlNode* n = context; n; n = next_element(n, context)) {
        if (is_element(n, ns, element)) found.push_back(n);
    }
    return found;
}

}  // namespace quirelane::document
