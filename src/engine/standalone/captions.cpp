#include "engine/standalone/captions.h"

#include <set>
#include <utility>

#include "document/wordml/numbering.h"
#include "document/wordml/wordml_edit.h"
#include "document/xml/xml_names.h"
#include "engine/standalone/fields.h"

namespace quirelane::engine::standalone {

caption_census::caption_census(const std::vector<document::style>& styles)
    : heading_levels_(document::heading_levels(styles)) {}

void caption_census::paragraph(const met_paragraph& p) {
    if (p.step.replayed) return;
    std::optional<int> heading;
    if (const auto found = heading_levels_.find(p.properties.style);
        found != heading_levels_.end()) {
        heading = found->second;
    }
    if (const auto outline = p.properties.outline_level) {
        // The paragraph's own outline level overrides its style's: 0 to 8 become heading levels 1
        // to 9, and 9 makes it no heading even when its style is one.
        heading = *outline < 9 ? std::optional<int>(*outline + 1) : std::nullopt;
    }
    if (!heading) return;
    // A heading of level 2 counts for levels 2 to 9, so a field that starts again after level 3
    // does so after this heading too, while one tied to level 1 does not.
    for (int l = *heading; l <= 9; ++l) {
        ++headings_met_[static_cast<std::size_t>(l - 1)];
        last_heading_element_[static_cast<std::size_t>(l - 1)] = p.body_element;
    }
}

void caption_census::field(const met_field& f) {
    if (f.step.replayed || !f.step.ordinal) return;
    const auto parsed = parse_sequence(f.instruction);
    if (!parsed) return;
    count& c = counts_[parsed->identifier];
    std::optional<std::size_t> started_after;
    if (parsed->heading_level) {
        const auto l = static_cast<std::size_t>(*parsed->heading_level - 1);
        if (headings_met_[l] > 0) started_after = last_heading_element_[l];
        // The count restarts when a heading of that level or higher has come since this
        // identifier's last field. If 2 had been met then and 3 now, a value of 4 drops to 0
        // before this field is counted.
        if (headings_met_[l] != c.headings_met) c.value = 0;
        c.headings_met = headings_met_[l];
    }
    if (parsed->reset) {
        c.value = *parsed->reset;
    } else if (!parsed->repeat) {
        c.value = document::counted_on(c.value);
    }
    sequences_.push_back({*f.step.ordinal, f.body_element, parsed->identifier, c.value,
                          parsed->reset.has_value(), started_after});
}

void caption_census::decide_changes(const part_layout& layout, standalone::run_changes& plan) {
    std::set<std::pair<std::size_t, std::string>> met;
    for (const auto& f : sequences_) {
        const std::size_t k = layout.part_of(f.element);
        if (!met.insert({k, f.identifier}).second || f.keeps_its_reset || k == 0) continue;
        if (f.started_after && *f.started_after >= layout.first_element(k)) continue;
        if (f.value != 1) {
            plan.sequence_resets[f.field] = f.value;
            plan.edits(f.element);
        }
    }
}

void caption_editor::started(const built_element& e) {
    if (e.local_name != "fldSimple" || !e.step.ordinal) return;
    // Copies in a later branch share the ordinal of the first branch's field, so they get the same
    // switch.
    const auto reset = plan_.sequence_resets.find(*e.step.ordinal);
    if (reset == plan_.sequence_resets.end()) return;
    document::set_attribute(e.node, "instr",
                            document::attribute(e.node, ns_, "instr").value_or("") + " \\r " +
                                std::to_string(reset->second) + " ");
}

// A complex field's reset switch goes in a run of its own before the run that ends its
// instruction.
void caption_editor::instruction_done(const open_field& f, xmlNode* run) {
    if (!f.ordinal || !run) return;
    const auto reset = plan_.sequence_resets.find(*f.ordinal);
    if (reset == plan_.sequence_resets.end()) return;
    xmlNode* added = document::new_element(run, "r");
    xmlNode* instruction = document::new_element(run, "instrText");
    xmlAddChild(added, instruction);
    xmlNodeSetContent(instruction,
                      document::as_xml((" \\r " + std::to_string(reset->second) + " ").c_str()));
    // The space before \r keeps the switch apart from the instruction text ahead of it, so it must
    // survive as significant whitespace.
    xmlNodeSetSpacePreserve(instruction, 1);
    xmlAddPrevSibling(run, added);
}

}  // namespace quirelane::engine::standalone
