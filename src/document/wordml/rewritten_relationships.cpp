#include "document/wordml/rewritten_relationships.h"

#include "document/c_handles.h"
#include "document/xml/element_serialiser.h"
#include "document/xml/part_text.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"

namespace quirelane::document {
namespace {

// A relationships part's root with no children, in the relationships namespace bound to
// `prefix` (none: the default namespace).
xmlNode* new_relationships_root(xmlDoc* doc, const std::optional<std::string>& prefix,
                                const std::string& name) {
    return new_root(doc, "Relationships", relationships_namespace, prefix, name);
}

// TargetMode is written only for external targets, since a relationship without it counts as
// internal.
xmlNode* add_relationship_element(xmlNode* root, const added_relationship& r,
                                  const std::string& name) {
    xmlNode* e = made(xmlNewChild(root, root->ns, as_xml("Relationship"), nullptr), name);
    made(xmlNewProp(e, as_xml("Id"), as_xml(r.id.c_str())), name);
    made(xmlNewProp(e, as_xml("Type"), as_xml(r.type.c_str())), name);
    made(xmlNewProp(e, as_xml("Target"), as_xml(r.target.c_str())), name);
    if (r.external) made(xmlNewProp(e, as_xml("TargetMode"), as_xml("External")), name);
    return e;
}

}  // namespace

std::optional<std::string> rewritten_relationships(
    const part_relationships& part, const std::vector<bool>& keep,
    const std::vector<added_relationship>& added, const std::string& name,
    const std::vector<std::optional<std::string>>& targets) {
    std::vector<bool> kept_children(part.text->children.size(), true);
    bool changed = !added.empty();
    for (std::size_t i = 0; i < keep.size(); ++i) {
        if (keep[i]) continue;
        kept_children[part.relationships[i].child] = false;
        changed = true;
    }
    std::vector<std::size_t> retargeted;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!targets[i] || !kept_children[part.relationships[i].child]) continue;
        retargeted.push_back(i);
        changed = true;
    }
    if (!changed) return std::nullopt;
    std::vector<std::string> extra;
    std::optional<part_text> text;
    if (!added.empty() || !retargeted.empty()) {
        const xml_doc_ptr doc(made(xmlNewDoc(as_xml("1.0")), name));
        xmlNode* root = new_relationships_root(doc.get(), part.text->root_prefix, name);
        element_serialiser serialiser;
        if (!retargeted.empty()) {
            // A retargeted relationship keeps its place, its id and its type.
            text = *part.text;
            for (std::size_t i : retargeted) {
                const relationship& r = part.relationships[i];
                text->children[r.child] = std::string(serialiser.serialise(
                    doc.get(), add_relationship_element(root, {r.id, r.type, *targets[i]}, name)));
            }
        }
        for (const auto& a : added) {
            extra.emplace_back(
                serialiser.serialise(doc.get(), add_relationship_element(root, a, name)));
        }
    }
    return (text ? *text : *part.text).render(kept_children, extra);
}

// The text is parsed and serialised as a whole, so its layout may change.
std::string with_added_relationships(const std::string& text,
                                     const std::vector<added_relationship>& added,
                                     const std::string& name) {
    const xml_doc_ptr doc = parse_xml(text, name);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    for (const auto& a : added) add_relationship_element(root, a, name);
    return serialised_document(doc.get(), name);
}

std::string new_relationships_part(const std::vector<added_relationship>& added,
                                   const std::string& name) {
    const xml_doc_ptr doc(made(xmlNewDoc(as_xml("1.0")), name));
    // libxml2 writes this as standalone="yes" in the XML declaration.
    doc->standalone = 1;
    xmlNode* root = new_relationships_root(doc.get(), std::nullopt, name);
    for (const auto& a : added) add_relationship_element(root, a, name);
    return serialised_document(doc.get(), name);
}

}  // namespace quirelane::document
