/*
 * Edits libxml2 trees in place, taking the namespace from a node already at hand, so the same
 * calls suit transitional and Strict markup. An element from new_element belongs to the caller
 * until insert_child links it into a parent.
 */
#include "document/wordml/wordml_edit.h"

#include <algorithm>

#include "document/error.h"
#include "document/xml/xml_names.h"

namespace quirelane::document {

xmlNode* new_element(const xmlNode* context, const char* local_name) {
    xmlNode* element = xmlNewDocNode(context->doc, context->ns, as_xml(local_name), nullptr);
    if (!element) throw error("out of memory");
    return element;
}

void set_attribute(xmlNode* element, const char* local_name, const std::string& value) {
    xmlNs* ns = element->ns;
    if (ns && !ns->prefix) {
        ns = xmlSearchNsByHref(element->doc, element, ns->href);
        // The search climbs the ancestors and may return the default declaration again, hence the
        // second prefix test. An element not yet linked has no ancestors to offer a prefix, so w
        // is declared on it.
        if (!ns || !ns->prefix) ns = xmlNewNs(element, element->ns->href, as_xml("w"));
    }
    if (!xmlSetNsProp(element, ns, as_xml(local_name), as_xml(value.c_str()))) {
        throw error("out of memory");
    }
}

xmlNode* child_named(const xmlNode* parent, std::string_view local_name) {
    if (!parent->ns) return nullptr;
    const std::string_view ns = as_view(parent->ns->href);
    for (xmlNode* c = parent->children; c; c = c->next) {
        if (is_element(c, ns, local_name)) return c;
    }
    return nullptr;
}

void insert_child(xmlNode* parent, xmlNode* child,
                  std::initializer_list<std::string_view> before_it) {
    for (xmlNode* c = parent->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        const std::string_view name = as_view(c->name);
        // With before_it {pStyle} and children pStyle, jc, the new child lands before jc.
        // Namespaces are not compared here.
        if (std::find(before_it.begin(), before_it.end(), name) == before_it.end()) {
            xmlAddPrevSibling(c, child);
            return;
        }
    }
    xmlAddChild(parent, child);
}

}  // namespace quirelane::document
