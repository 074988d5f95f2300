#include "document/wordml/part_references.h"

#include "document/c_handles.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_walk.h"

namespace quirelane::document {
namespace {

std::string attribute_text(const xmlAttr* a) {
    // libxml2 allocates this text, so the handle frees it once the string has been copied.
    const xml_char_ptr value(xmlNodeListGetString(a->doc, a->children, 1));
    return std::string(as_view(value.get()));
}

}  // namespace

void add_part_references(xmlNode* element, part_references& refs) {
    if (!element || element->type != XML_ELEMENT_NODE) return;
    for (xmlNode* n = element; n; n = next_element(n, element)) {
        for (xmlAttr* a = n->properties; a; a = a->next) {
            if (names_relationship(a)) refs.relationship_ids.insert(attribute_text(a));
        }
        if (!n->ns || !is_main_namespace(as_view(n->ns->href))) continue;
        const std::string_view name = as_view(n->name);
        std::set<std::string>* ids = name == "footnoteReference"  ? &refs.footnote_ids
                                     : name == "endnoteReference" ? &refs.endnote_ids
                                     : name == "commentReference" ? &refs.comment_ids
                                                                  : nullptr;
        if (!ids) continue;
        if (auto id = attribute(n, std::string(as_view(n->ns->href)), "id")) ids->insert(*id);
    }
}

}  // namespace quirelane::document
