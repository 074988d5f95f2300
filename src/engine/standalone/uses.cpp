#include "engine/standalone/uses.h"

#include "document/c_handles.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_walk.h"

namespace quirelane::engine::standalone {

void use_census::element(const met_element& e) {
    for (std::string_view relationships : {document::transitional_relationships_namespace,
                                           document::strict_relationships_namespace}) {
        e.attributes.each_in(relationships, [&](std::string_view id) {
            relationships_.push_back({e.body_element, std::string(id)});
        });
    }
    if (!e.main()) return;
    std::vector<reference>* into = e.local_name == "footnoteReference"  ? &footnotes_
                                   : e.local_name == "endnoteReference" ? &endnotes_
                                   : e.local_name == "commentReference" ? &comments_
                                                                        : nullptr;
    if (into) into->push_back({e.body_element, std::string(e.value("id").value_or(""))});
}

void use_census::plan(const part_layout& layout, standalone_plan& plan) {
    const auto gather = [&](const std::vector<reference>& references,
                            std::set<std::string> standalone_part::*into) {
        for (const auto& r : references) {
            (plan.parts[layout.part_of(r.element)].*into).insert(r.id);
        }
    };
    gather(relationships_, &standalone_part::relationship_ids);
    gather(footnotes_, &standalone_part::footnote_ids);
    gather(endnotes_, &standalone_part::endnote_ids);
    gather(comments_, &standalone_part::comment_ids);
    for (auto& part : plan.parts) {
        if (!part.final_section) continue;
        for (xmlNode* n = part.final_section; n;
             n = document::next_element(n, part.final_section)) {
            for (xmlAttr* a = n->properties; a; a = a->next) {
                if (a->ns &&
                    (document::as_view(a->ns->href) ==
                         document::transitional_relationships_namespace ||
                     document::as_view(a->ns->href) == document::strict_relationships_namespace)) {
                    const document::xml_char_ptr id(
                        xmlNodeGetContent(reinterpret_cast<xmlNode*>(a)));
                    part.relationship_ids.insert(std::string(document::as_view(id.get())));
                }
            }
        }
    }
}

}  // namespace quirelane::engine::standalone
