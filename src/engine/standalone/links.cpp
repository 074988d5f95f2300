#include "engine/standalone/links.h"

#include <algorithm>
#include <optional>

#include "document/wordml/wordml_edit.h"
#include "document/xml/xml_names.h"
#include "engine/standalone/fields.h"
#include "engine/standalone/link_edits.h"

namespace quirelane::engine::standalone {

void link_census::element(const met_element& e) {
    if (!e.main() || e.step.replayed) return;
    if (e.local_name == "hyperlink") {
        const auto anchor = e.value("anchor");
        bool external = false;
        e.attributes.each_relationship_id([&](std::string_view) { external = true; });
        if (anchor && !external && e.step.ordinal) {
            links_.push_back({*e.step.ordinal, e.body_element, std::string(*anchor)});
        }
    } else if (e.local_name == "bookmarkStart") {
        bookmarks_.try_emplace(std::string(e.value("name").value_or("")), e.body_element);
    }
}

void link_census::field(const met_field& f) {
    // A field without an ordinal could not be found again in the second pass, and a nested one has
    // an instruction that is not whole text.
    if (f.nested || f.step.replayed || !f.step.ordinal) return;
    if (auto bookmark = referenced_bookmark(f.instruction)) {
        fields_.push_back({*f.step.ordinal, f.body_element, std::move(*bookmark)});
    } else if (auto linked = linked_bookmark(f.instruction)) {
        field_links_.push_back(
            {{*f.step.ordinal, f.body_element, std::move(*linked)}, std::string(f.instruction)});
    }
}

void link_census::decide_changes(const part_layout& layout, standalone::run_changes& plan) {
    const auto bookmark_part = [&](const std::string& name) -> std::optional<std::size_t> {
        const auto it = bookmarks_.find(name);
        if (it == bookmarks_.end()) return std::nullopt;
        return layout.part_of(it->second);
    };
    for (const auto& [name, element] : bookmarks_)
        plan.bookmark_parts[name] = layout.part_of(element);
    std::vector<std::map<std::string, std::string>> link_ids(layout.count());  // file -> id
    std::vector<std::size_t> next_link(layout.count(), 1);
    for (const auto& l : links_) {
        const std::size_t from = layout.part_of(l.element);
        const auto to = bookmark_part(l.bookmark);
        if (!to || *to == from) continue;
        const std::string& file = layout.body.parts[*to].file_name;
        auto [it, added] = link_ids[from].try_emplace(file);
        if (added) {
            do {
                it->second = "rIdPart" + std::to_string(next_link[from]++);
            } while (layout.taken_ids.contains(it->second));
            plan.parts[from].links.emplace_back(it->second, file);
        }
        plan.retargeted_links[l.ordinal] = it->second;
        plan.edits(l.element);
    }
    for (const auto& f : fields_) {
        const auto to = bookmark_part(f.bookmark);
        if (to && *to != layout.part_of(f.element)) {
            plan.replaced_fields.insert(f.ordinal);
            plan.edits(f.element);
        }
    }
    for (const auto& [f, instruction] : field_links_) {
        const auto to = bookmark_part(f.bookmark);
        if (!to || *to == layout.part_of(f.element)) continue;
        if (auto retargeted = instruction_to_file(instruction, layout.body.parts[*to].file_name)) {
            plan.retargeted_fields[f.ordinal] = std::move(*retargeted);
            plan.edits(f.element);
        }
    }
}

bool link_editor::replaced(const open_field* f) const {
    return f && f->ordinal && plan_.replaced_fields.contains(*f->ordinal);
}

void link_editor::started(const built_element& e) {
    const std::string_view name = e.local_name;
    if (name == "hyperlink") {
        if (!e.step.ordinal) return;
        if (const auto it = plan_.retargeted_links.find(*e.step.ordinal);
            it != plan_.retargeted_links.end()) {
            point_to_relationship(e.node, ns_, it->second);
        }
    } else if (name == "instrText") {
        // Only the text before the separator belongs to the instruction; the field's state must
        // therefore still be that of this element when this runs.
        if (replaced(e.field) && !e.field->instruction_done) dropped_.push_back(e.node);
    } else if (name == "fldSimple") {
        if (!e.step.ordinal) return;
        // Left out when it ends, its result kept.
        if (plan_.replaced_fields.contains(*e.step.ordinal)) dropped_.push_back(e.node);
        if (const auto it = plan_.retargeted_fields.find(*e.step.ordinal);
            it != plan_.retargeted_fields.end()) {
            document::set_attribute(e.node, "instr", it->second);
        }
    } else if (name == "fldChar") {
        // The field's beginning, separator and end all go, which leaves the runs between them as
        // plain content.
        if (replaced(e.field)) dropped_.push_back(e.node);
    }
}

bool link_editor::ended(const built_element& e) {
    // A hyperlink field's new instruction goes into its first w:instrText, whose text is whole
    // now; the rest of the old one goes.
    if (e.local_name == "instrText" && e.field && e.field->ordinal && !e.field->instruction_done) {
        if (const auto it = plan_.retargeted_fields.find(*e.field->ordinal);
            it != plan_.retargeted_fields.end()) {
            // When an instruction is split over three w:instrText, the first takes the whole new
            // text, and the insert fails for the second and third, which are left out.
            if (!retargeted_.insert(*e.field->ordinal).second) return false;
            set_instruction_text(e.node, it->second);
        }
    }
    const auto it = std::find(dropped_.begin(), dropped_.end(), e.node);
    if (it == dropped_.end()) return true;
    // The pointer is forgotten at once, since a later node could be built at the same address.
    dropped_.erase(it);
    // A simple field leaves its result in its place.
    if (e.local_name == "fldSimple") leave_result_before(e.node);
    return false;
}

}  // namespace quirelane::engine::standalone
