#include "engine/standalone/sections.h"

#include <algorithm>

#include "document/wordml/section_properties.h"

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
    xmlNode* copy = kept_.keep(properties);
    document::make_sections_continuous(copy, ns);
    breaks_.push_back({element, copy});
}

void section_census::plan(const part_layout& layout, standalone_plan& plan) {
    std::sort(breaks_.begin(), breaks_.end(),
              [](const auto& a, const auto& b) { return a.element < b.element; });
    // The first section break in a part that is not its last carries the part's note starts.
    for (std::size_t k = 0; k < layout.count(); ++k) {
        const auto governing = std::find_if(breaks_.begin(), breaks_.end(), [&](const auto& b) {
            return b.element >= layout.last_element(k);
        });
        if (governing == breaks_.end()) continue;
        plan.parts[k].final_section = governing->properties;
        plan.parts[k].one_section = std::none_of(breaks_.begin(), governing, [&](const auto& b) {
            return b.element >= layout.first_element(k);
        });
    }
    plan.sections = std::move(kept_);
}

}  // namespace quirelane::engine::standalone
