#include "engine/standalone/uses.h"

#include "document/xml/xml_names.h"

namespace quirelane::engine::standalone {

void use_census::element(const met_element& e) {
    e.attributes.each_relationship_id(
        [&](std::string_view id) { uses_.add(part_uses::relationship, e.body_element, id); });
    if (!e.main()) return;
    const auto add = [&](part_uses::kind k) {
        uses_.add(k, e.body_element, e.value("id").value_or(""));
    };
    if (e.local_name == "footnoteReference") {
        add(part_uses::footnote);
    } else if (e.local_name == "endnoteReference") {
        add(part_uses::endnote);
    } else if (e.local_name == "commentReference") {
        add(part_uses::comment);
    }
}

void use_census::decide_changes(const part_layout& layout, standalone::run_changes& plan) {
    std::vector<std::size_t> first_elements;
    for (std::size_t k = 0; k < layout.count(); ++k)
        first_elements.push_back(layout.first_element(k));
    uses_.set_parts(std::move(first_elements));
    plan.uses = std::move(uses_);
}

}  // namespace quirelane::engine::standalone
