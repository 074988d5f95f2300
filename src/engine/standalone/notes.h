#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/c_handles.h"
#include "document/wordml/wordml_package.h"
#include "engine/standalone/rule.h"
#include "engine/standalone/sections.h"

namespace quirelane::engine::standalone {

// Note numbering as the settings part or a section keeps it: where it starts and whether it
// starts again.
struct note_settings {
    int start = 1;
    note_restart restart = note_restart::continuous;
};

// Notes: a part's first note has the number it has in the source. Where the source numbers
// them again in each section, a part that begins inside a section goes on from where its
// section's notes stood, and one that begins a section needs nothing; numbered again on each
// page, a part's notes are left to the reader's pages. The starts go to the part's first
// section's properties.
class note_census final : public census_rule {
  public:
    explicit note_census(const document::wordml_package& package);
    void element(const met_element& e) override;
    // Needs the sections planned.
    void decide_changes(const part_layout& layout, standalone::run_changes& plan) override;

  private:
    // Plans the notes of one kind: 0 footnotes, 1 endnotes.
    void decide_kind_changes(const part_layout& layout, standalone::run_changes& plan,
                             std::size_t kind, const std::vector<std::size_t>& references,
                             const note_settings& settings,
                             std::optional<int> standalone::part_changes::*start) const;

    note_settings footnote_settings_, endnote_settings_;
    std::vector<std::size_t> footnotes_, endnotes_;  // the body element of each numbered note
};

class note_editor final : public element_rule {
  public:
    note_editor(const standalone::run_changes& plan, std::string ns)
        : plan_(plan), ns_(std::move(ns)) {}
    void begin_part(std::size_t part) override;
    bool ended(const built_element& e) override;

  private:
    const standalone::run_changes& plan_;
    std::string ns_;
    std::size_t part_ = 0;
    bool placed_ = false;
};

// The text of the section properties standalone part `part` ends with, the note starts given
// to them when its first section is its last; empty when it has none.
std::string final_section_text(const standalone::run_changes& plan, std::size_t part);

// Gives section properties the number their first footnote and endnote start at, and can put
// them back as they were.
class note_starts_edit {
  public:
    note_starts_edit(xmlNode* section, std::optional<int> footnote, std::optional<int> endnote);
    // Puts back what was there (an edit not kept is put back when it goes).
    void undo();
    // Keeps the edit.
    void keep();

  private:
    void set(xmlNode* section, const char* properties_name,
             std::initializer_list<std::string_view> before_it, int start);

    std::vector<document::xml_node_ptr> added_;
    std::vector<std::pair<xmlNode*, std::string>> changed_;
};

}  // namespace quirelane::engine::standalone
