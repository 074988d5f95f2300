#include "engine/standalone/sections.h"

#include <algorithm>

#include "document/xml/xml_names.h"

namespace quirelane::engine::standalone {

void section_census::element(const met_element& e) {
    // Assigned in place: the namespace is the same for every element, and copying it anew
    // for each would allocate.
    if (ns_ != e.main_ns) ns_.assign(e.main_ns);
    if (e.depth == 0) body_element_name_.assign(e.main() ? e.local_name : std::string_view());
    if (e.depth == 1) {
        in_properties_of_body_paragraph_ =
            body_element_name_ == "p" && e.local_name == "pPr" && e.main();
    }
}

bool section_census::capture(int depth, std::string_view local_name, std::string_view ns) const {
    return depth == 2 && in_properties_of_body_paragraph_ && local_name == "sectPr" && ns == ns_;
}

void section_census::take(const xmlNode* properties, std::size_t element, const std::string& ns) {
    kept_.add(properties, element, ns);
}

void section_census::decide_changes(const part_layout& layout, standalone::run_changes& plan) {
    kept_.seal();
    const auto& breaks = kept_.breaks();
    auto first_at = breaks.begin();
    for (std::size_t k = 0; k < layout.count(); ++k) {
        // The part's first section ends at the first break at or after its first element, its
        // last at the first at or after its last element.
        first_at = std::find_if(first_at, breaks.end(), [&](const auto& b) {
            return b.element >= layout.first_element(k);
        });
        if (first_at == breaks.end()) break;
        standalone::part_changes& part = plan.parts[k];
        part.first_section = static_cast<std::size_t>(first_at - breaks.begin());
        const auto governing = std::find_if(first_at, breaks.end(), [&](const auto& b) {
            return b.element >= layout.last_element(k);
        });
        if (governing == breaks.end()) continue;
        part.final_section = static_cast<std::size_t>(governing - breaks.begin());
        part.one_section = first_at == governing;
    }
    // The first section break a part holds names what its section inherits. When it inherits
    // nothing, a later break the editor meets first in the part (one copied before it) takes
    // nothing either.
    for (std::size_t k = 0; k < layout.count(); ++k) {
        const auto& first = plan.parts[k].first_section;
        if (first && layout.part_of(breaks[*first].element) == k &&
            !kept_.inherited(*first).empty()) {
            plan.edits(breaks[*first].element);
        }
    }
    plan.sections = std::move(kept_);
}

void section_editor::begin_part(std::size_t part) {
    part_ = part;
    placed_ = false;
}

// The first section break in a part names what its section inherits.
bool section_editor::ended(const built_element& e) {
    if (e.local_name != "sectPr" || placed_ || !ends_body_section(e.node, ns_)) return true;
    placed_ = true;
    if (part_ >= plan_.parts.size() || !plan_.parts[part_].first_section) return true;
    for (const section_reference* reference :
         plan_.sections.inherited(*plan_.parts[part_].first_section)) {
        add_reference(e.node, *reference);
    }
    return true;
}

bool ends_body_section(const xmlNode* properties, const std::string& ns) {
    const xmlNode* paragraph_properties = properties->parent;
    const xmlNode* paragraph = paragraph_properties ? paragraph_properties->parent : nullptr;
    return paragraph_properties && paragraph &&
           document::is_element(paragraph_properties, ns, "pPr") &&
           document::is_element(paragraph, ns, "p") && paragraph->parent &&
           document::is_element(paragraph->parent, ns, "body");
}

void add_section_relationship_ids(const standalone::run_changes& plan, std::size_t part,
                                  std::set<std::string>& ids) {
    const standalone::part_changes& p = plan.parts[part];
    if (p.final_section) plan.sections.add_relationship_ids(*p.final_section, ids);
    // What its first section inherits: named by the first section break it holds, if any.
    if (!p.first_section) return;
    for (const section_reference* reference : plan.sections.inherited(*p.first_section)) {
        ids.insert(reference->id);
    }
}

}  // namespace quirelane::engine::standalone
