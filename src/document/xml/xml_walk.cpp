#include "document/xml/xml_walk.h"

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
