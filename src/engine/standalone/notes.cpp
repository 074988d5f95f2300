#include "engine/standalone/notes.h"

#include <algorithm>

#include "document/wordml/numbering.h"
#include "document/wordml/wordml_edit.h"
#include "document/xml/element_serialiser.h"
#include "document/xml/xml_names.h"
#include "engine/standalone/attribute_values.h"
#include "engine/standalone/parsed_part.h"

namespace quirelane::engine::standalone {
namespace {

using document::as_view;
using document::is_element;

note_settings read_note_settings(xmlDoc* settings, const std::string& ns, const char* element) {
    note_settings notes;
    xmlNode* root = xmlDocGetRootElement(settings);
    if (!root) return notes;
    for (xmlNode* n = root->children; n; n = n->next) {
        if (!is_element(n, ns, element)) continue;
        for (xmlNode* c = n->children; c; c = c->next) {
            if (is_element(c, ns, "numStart")) {
                notes.start =
                    whole_number(document::attribute(c, ns, "val").value_or("")).value_or(1);
            } else if (is_element(c, ns, "numRestart")) {
                notes.restart = document::attribute(c, ns, "val").value_or("continuous");
            }
        }
    }
    return notes;
}

// A section's own note numbering (its w:footnotePr or w:endnotePr), over what the settings say.
note_settings section_notes(const xmlNode* section, const char* properties_name,
                            note_settings notes) {
    const xmlNode* properties = section ? document::child_named(section, properties_name) : nullptr;
    if (!properties) return notes;
    const std::string ns(as_view(section->ns->href));
    if (const xmlNode* start = document::child_named(properties, "numStart")) {
        notes.start = whole_number(document::attribute(start, ns, "val").value_or("")).value_or(1);
    }
    if (const xmlNode* restart = document::child_named(properties, "numRestart")) {
        notes.restart = document::attribute(restart, ns, "val").value_or("continuous");
    }
    return notes;
}

}  // namespace

note_census::note_census(const document::wordml_package& package, const section_census& sections)
    : sections_(sections) {
    const auto settings = parse_part(package.package, package.settings_part);
    if (settings) {
        const std::string ns = root_namespace(settings.get());
        footnote_settings_ = read_note_settings(settings.get(), ns, "footnotePr");
        endnote_settings_ = read_note_settings(settings.get(), ns, "endnotePr");
    }
}

void note_census::element(const met_element& e) {
    if (!e.main()) return;
    if (e.local_name == "footnoteReference" || e.local_name == "endnoteReference") {
        // A note given its own mark takes no number; a copy of a note's reference in another
        // branch of the same content is the same note.
        if (attribute_on(e.value("customMarkFollows")) || e.step.replayed) return;
        (e.local_name == "footnoteReference" ? footnotes_ : endnotes_).push_back(e.body_element);
    } else if (e.local_name == "numRestart") {
        if (e.value("val").value_or("continuous") != "continuous") restart_in_sections_ = true;
    }
}

void note_census::plan_kind(const part_layout& layout, standalone_plan& plan,
                            const std::vector<std::size_t>& references,
                            const note_settings& settings,
                            std::optional<int> standalone_part::*start,
                            const char* properties_name) const {
    const std::vector<section_break>& breaks = sections_.breaks();
    const bool continuous = settings.restart == "continuous" && !restart_in_sections_;
    for (std::size_t k = 1; k < layout.count(); ++k) {
        const std::size_t first = layout.first_element(k);
        const auto notes_before = [&](std::size_t from) {
            return std::lower_bound(references.begin(), references.end(), first) -
                   std::lower_bound(references.begin(), references.end(), from);
        };
        if (continuous) {
            if (const auto before = notes_before(0); before > 0)
                plan.parts[k].*start = document::counted_on(settings.start, before);
            continue;
        }
        const auto governing = std::find_if(breaks.begin(), breaks.end(),
                                            [&](const auto& b) { return b.element >= first; });
        if (governing == breaks.end()) continue;
        const note_settings section =
            section_notes(governing->properties, properties_name, settings);
        if (section.restart != "eachSect") continue;
        const std::size_t section_begin =
            governing == breaks.begin() ? 0 : std::prev(governing)->element + 1;
        if (section_begin >= first) continue;
        if (const auto before = notes_before(section_begin); before > 0)
            plan.parts[k].*start = document::counted_on(section.start, before);
    }
}

void note_census::plan(const part_layout& layout, standalone_plan& plan) {
    plan_kind(layout, plan, footnotes_, footnote_settings_, &standalone_part::footnote_start,
              "footnotePr");
    plan_kind(layout, plan, endnotes_, endnote_settings_, &standalone_part::endnote_start,
              "endnotePr");
}

void note_editor::begin_part(std::size_t part) {
    part_ = part;
    placed_ = false;
}

// The first section break in a part of several sections carries its note starts.
bool note_editor::ended(const built_element& e) {
    if (e.local_name != "sectPr" || placed_ || part_ >= plan_.parts.size() ||
        plan_.parts[part_].one_section) {
        return true;
    }
    const xmlNode* properties = e.node->parent;
    const xmlNode* paragraph = properties ? properties->parent : nullptr;
    if (properties && paragraph && is_element(properties, ns_, "pPr") &&
        is_element(paragraph, ns_, "p") && paragraph->parent &&
        is_element(paragraph->parent, ns_, "body")) {
        placed_ = true;
        const standalone_part& part = plan_.parts[part_];
        note_starts_edit(e.node, part.footnote_start, part.endnote_start).keep();
    }
    return true;
}

std::string final_section_text(const standalone_part& part) {
    if (!part.final_section) return {};
    document::element_serialiser serialiser;
    if (!part.one_section || (!part.footnote_start && !part.endnote_start)) {
        return std::string(serialiser.serialise(part.final_section->doc, part.final_section));
    }
    note_starts_edit edit(part.final_section, part.footnote_start, part.endnote_start);
    std::string text(serialiser.serialise(part.final_section->doc, part.final_section));
    edit.undo();
    return text;
}

note_starts_edit::note_starts_edit(xmlNode* section, std::optional<int> footnote,
                                   std::optional<int> endnote) {
    if (footnote) set(section, "footnotePr", {"headerReference", "footerReference"}, *footnote);
    if (endnote) {
        set(section, "endnotePr", {"headerReference", "footerReference", "footnotePr"}, *endnote);
    }
}

void note_starts_edit::undo() {
    for (auto& [element, old] : changed_) document::set_attribute(element, "val", old);
    changed_.clear();
    added_.clear();
}

void note_starts_edit::keep() {
    for (auto& element : added_) element.release();
    added_.clear();
    changed_.clear();
}

void note_starts_edit::set(xmlNode* section, const char* properties_name,
                           std::initializer_list<std::string_view> before_it, int start) {
    xmlNode* properties = document::child_named(section, properties_name);
    const bool made = !properties;
    if (made) {
        properties = document::new_element(section, properties_name);
        document::insert_child(section, properties, before_it);
        added_.emplace_back(properties);
    }
    xmlNode* start_element = document::child_named(properties, "numStart");
    if (start_element) {
        const std::string ns(as_view(section->ns->href));
        changed_.emplace_back(start_element,
                              document::attribute(start_element, ns, "val").value_or(""));
    } else {
        start_element = document::new_element(properties, "numStart");
        document::insert_child(properties, start_element, {"pos", "numFmt"});
        if (!made) added_.emplace_back(start_element);
    }
    document::set_attribute(start_element, "val", std::to_string(start));
}

}  // namespace quirelane::engine::standalone
