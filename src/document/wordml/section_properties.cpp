/*
 * Marks section properties in a libxml2 tree as continuous, editing the nodes in place.
 * make_sections_continuous finds each w:sectPr from an element down and hands it to
 * make_section_continuous, which reuses or creates the w:type child and then sets its value. The
 * namespace is taken from the w:sectPr itself, so its ns must not be null.
 */
#include "document/wordml/section_properties.h"

#include <string>

#include "document/error.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_walk.h"

namespace quirelane::document {

void make_section_continuous(xmlNode* section_properties) {
    xmlNs* ns = section_properties->ns;
    const std::string uri(as_view(ns->href));

    xmlNode* type = nullptr;
    xmlNode* last_leading = nullptr;
    for (xmlNode* c = section_properties->children; c; c = c->next) {
        if (is_element(c, uri, "type")) {
            type = c;
            break;
        }
        if (is_element(c, uri, "headerReference") || is_element(c, uri, "footerReference") ||
            is_element(c, uri, "footnotePr") || is_element(c, uri, "endnotePr")) {
            last_leading = c;
        }
    }
    if (!type) {
        type = xmlNewDocNode(section_properties->doc, ns, as_xml("type"), nullptr);
        if (!type) throw quirelane::error("out of memory");
        if (last_leading) {
            xmlAddNextSibling(last_leading, type);
        } else if (section_properties->children) {
            xmlAddPrevSibling(section_properties->children, type);
        } else {
            xmlAddChild(section_properties, type);
        }
    }
    // An attribute without a prefix has no namespace, so w:val needs a prefixed declaration
    // even where the document binds the main namespace as its default.
    xmlNs* attribute_ns = ns;
    if (!ns->prefix) {
        // The declaration goes on the w:type itself. xmlNewNs returns null when that element
        // already declares w, as after an earlier call on the same node, and the search then finds
        // the existing declaration.
        attribute_ns = xmlNewNs(type, ns->href, as_xml("w"));
        if (!attribute_ns) attribute_ns = xmlSearchNs(type->doc, type, as_xml("w"));
    }
    xmlSetNsProp(type, attribute_ns, as_xml("val"), as_xml("continuous"));
}

void make_sections_continuous(xmlNode* element, std::string_view main_namespace) {
    for (xmlNode* section : descendants_or_self(element, main_namespace, "sectPr")) {
        make_section_continuous(section);
    }
}

}  // namespace quirelane::document
