#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/standalone/rule.h"

namespace quirelane::engine::standalone {

// Links: a hyperlink to a bookmark in another part goes to that part's file, through a
// relationship the part adds, and a hyperlink field (HYPERLINK \l) names that file; a
// cross-reference field (REF, PAGEREF, NOTEREF) to a bookmark in
// another part keeps the result it showed in the source and loses its instruction.
class link_census final : public census_rule {
  public:
    void element(const met_element& e) override;
    void field(const met_field& f) override;
    void decide_changes(const part_layout& layout, standalone::run_changes& plan) override;

  private:
    std::map<std::string, std::size_t> bookmarks_;  // name -> body element of its start
    struct reference {
        std::size_t ordinal = 0;  // of the hyperlink or the field
        std::size_t element = 0;
        std::string bookmark;
    };
    std::vector<reference> links_;   // hyperlinks to a bookmark
    std::vector<reference> fields_;  // cross-references
    struct field_link {
        reference to;
        std::string instruction;
    };
    std::vector<field_link> field_links_;  // hyperlink fields to a bookmark
};

class link_editor final : public element_rule {
  public:
    link_editor(const standalone::run_changes& plan, std::string ns)
        : plan_(plan), ns_(std::move(ns)) {}
    void started(const built_element& e) override;
    bool ended(const built_element& e) override;

  private:
    bool replaced(const open_field* f) const;

    const standalone::run_changes& plan_;
    std::string ns_;
    std::vector<xmlNode*> dropped_;  // elements left out when they end
    // The fields whose instruction has been given its new text, in their first w:instrText.
    std::set<std::size_t> retargeted_;
};

}  // namespace quirelane::engine::standalone
