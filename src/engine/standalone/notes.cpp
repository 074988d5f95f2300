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
                notes.restart =
                    note_restart_named(document::attribute(c, ns, "val").value_or("continuous"));
            }
        }
    }
    return notes;
}

// A section's own note numbering (its w:footnotePr or w:endnotePr), over what the settings say.
note_settings section_notes(const own_note_numbering& own, note_settings notes) {
    if (own.start) notes.start = *own.start;
    if (own.restart) notes.restart = *own.restart;
    return notes;
}

}  // namespace

note_census::note_census(const document::wordml_package& package) {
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
    }
}

void note_census::decide_kind_changes(const part_layout& layout, standalone::run_changes& plan,
                                      std::size_t kind, const std::vector<std::size_t>& references,
                                      const note_settings& settings,
                                      std::optional<int> standalone::part_changes::*start) const {
    const auto& breaks = plan.sections.breaks();
    // Numbered again in some section, the notes of this kind go on only within sections.
    const bool continuous = settings.restart == note_restart::continuous &&
                            std::none_of(breaks.begin(), breaks.end(), [&](const section_break& b) {
                                return b.notes[kind].restart.value_or(note_restart::continuous) !=
                                       note_restart::continuous;
                            });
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
        const auto governing =
            std::lower_bound(breaks.begin(), breaks.end(), first,
                             [](const section_break& b, std::size_t e) { return b.element < e; });
        if (governing == breaks.end()) continue;
        const note_settings section = section_notes(governing->notes[kind], settings);
        if (section.restart != note_restart::each_section) continue;
        const std::size_t section_begin =
            governing == breaks.begin() ? 0 : std::prev(governing)->element + 1;
        if (section_begin >= first) continue;
        if (const auto before = notes_before(section_begin); before > 0)
            plan.parts[k].*start = document::counted_on(section.start, before);
    }
}

void note_census::decide_changes(const part_layout& layout, standalone::run_changes& plan) {
    decide_kind_changes(layout, plan, 0, footnotes_, footnote_settings_,
                        &standalone::part_changes::footnote_start);
    decide_kind_changes(layout, plan, 1, endnotes_, endnote_settings_,
                        &standalone::part_changes::endnote_start);
    // The first section break of a part of several sections carries its starts (see
    // note_editor); a part of one section carries them in the properties it ends with. Without
    // starts, a later break the editor meets first in the part takes none either.
    for (const standalone::part_changes& part : plan.parts) {
        if (!part.one_section && part.first_section &&
            (part.footnote_start || part.endnote_start)) {
            plan.edits(plan.sections.breaks()[*part.first_section].element);
        }
    }
}

// Parts are built one after another with the same editor; without this reset only the first to
// place its starts would get them.
void note_editor::begin_part(std::size_t part) {
    part_ = part;
    placed_ = false;
}

// The first section break in a part of several sections carries its note starts.
bool note_editor::ended(const built_element& e) {
    if (e.local_name != "sectPr" || placed_ || part_ >= plan_.parts.size() ||
        plan_.parts[part_].one_section || !ends_body_section(e.node, ns_)) {
        return true;
    }
    placed_ = true;
    const standalone::part_changes& part = plan_.parts[part_];
    note_starts_edit(e.node, part.footnote_start, part.endnote_start).keep();
    return true;
}

std::string final_section_text(const standalone::run_changes& plan, std::size_t part) {
    const standalone::part_changes& p = plan.parts[part];
    if (!p.final_section) return {};
    if (!p.one_section || (!p.footnote_start && !p.endnote_start)) {
        return plan.sections.text(*p.final_section);
    }
    return plan.sections.edited_text(*p.final_section, [&](xmlNode* section) {
        note_starts_edit(section, p.footnote_start, p.endnote_start).keep();
    });
}

note_starts_edit::note_starts_edit(xmlNode* section, std::optional<int> footnote,
                                   std::optional<int> endnote) {
    // Footnotes go first, so that a newly made w:endnotePr finds w:footnotePr in place and lands
    // behind it, as the schema orders them.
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
    // The tree owns the new elements from here on. Clearing the list without releasing them would
    // free nodes that are still linked in.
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
        // The old value has to be noted before it is overwritten at the end, since undo() has no
        // other source for it.
        changed_.emplace_back(start_element,
                              document::attribute(start_element, ns, "val").value_or(""));
    } else {
        start_element = document::new_element(properties, "numStart");
        document::insert_child(properties, start_element, {"pos", "numFmt"});
        // A w:numStart inside newly made properties is freed along with them. Listing it as well
        // would free it twice.
        if (!made) added_.emplace_back(start_element);
    }
    document::set_attribute(start_element, "val", std::to_string(start));
}

}  // namespace quirelane::engine::standalone
