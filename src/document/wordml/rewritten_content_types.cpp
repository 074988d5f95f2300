#include "document/wordml/rewritten_content_types.h"

#include "document/c_handles.h"
#include "document/package/part_names.h"
#include "document/xml/element_serialiser.h"
#include "document/xml/part_text.h"
#include "document/xml/xml_names.h"

namespace quirelane::document {

std::optional<std::string> override_for_new_relationships(const content_types& types,
                                                          const std::string& rels_name,
                                                          const std::string& name) {
    for (const content_types::child& c : types.children) {
        if (c.kind == content_types::child_kind::override_part &&
            fold_part_name(c.name) == fold_part_name(rels_name)) {
            return std::nullopt;
        }
        if (c.kind == content_types::child_kind::default_extension &&
            fold_part_name(c.name) == "rels") {
            return std::nullopt;
        }
    }
    const xml_doc_ptr doc(made(xmlNewDoc(as_xml("1.0")), name));
    // Takes over the source root's prefix, because the serialised child is later placed in that
    // root's text, where this prefix is bound.
    xmlNode* root =
        new_root(doc.get(), "Types", content_types_namespace, types.text.root_prefix, name);
    xmlNode* o = made(xmlNewChild(root, root->ns, as_xml("Override"), nullptr), name);
    // Entry names carry no leading slash, but a PartName does: word/_rels/document.xml.rels is
    // written as /word/_rels/document.xml.rels.
    made(xmlNewProp(o, as_xml("PartName"), as_xml(("/" + rels_name).c_str())), name);
    made(xmlNewProp(o, as_xml("ContentType"),
                    as_xml(std::string(relationships_content_type).c_str())),
         name);
    element_serialiser serialiser;
    return std::string(serialiser.serialise(doc.get(), o));
}

std::optional<std::string> rewritten_content_types(
    const content_types& types, const std::vector<bool>& keep,
    const std::optional<std::string>& added_override) {
    std::vector<bool> kept_children(types.children.size(), true);
    bool changed = false;
    for (std::size_t c = 0; c < types.children.size(); ++c) {
        const auto& part = types.children[c].part;
        // A child tied to no entry, such as a default for an extension, stays.
        if (part && !keep[*part]) {
            kept_children[c] = false;
            changed = true;
        }
    }
    if (!changed && !added_override) return std::nullopt;
    std::vector<std::string> extra;
    if (added_override) extra.push_back(*added_override);
    return types.text.render(kept_children, extra);
}

}  // namespace quirelane::document
