#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "engine/standalone/kept_sections.h"
#include "engine/standalone/rule.h"

namespace quirelane::engine::standalone {

// Sections: a part ends with the section properties of the first break at or after its last
// element, its own last section's, naming the headers and footers that section shows. The
// first section break a part holds (the one that ends its only section, or the first of
// several) names the references its section inherits from the sections before the part.
class section_census final : public census_rule {
  public:
    void element(const met_element& e) override;
    void decide_changes(const part_layout& layout, standalone::run_changes& plan) override;

    // Whether the first pass is to build this element alone for it: the section properties of
    // a paragraph standing in the body.
    bool capture(int depth, std::string_view local_name, std::string_view ns) const;
    // Takes the section properties of a break (or the body's own), in the body element
    // `element`.
    void take(const xmlNode* properties, std::size_t element, const std::string& ns);

  private:
    bool in_properties_of_body_paragraph_ = false;
    std::string body_element_name_;  // the local name of the current body element
    std::string ns_;
    // The breaks, kept as text: they outlive the tree they were read from, which a failed or
    // stopped reading frees at once.
    kept_sections kept_;
};

class section_editor final : public element_rule {
  public:
    section_editor(const standalone::run_changes& plan, std::string ns)
        : plan_(plan), ns_(std::move(ns)) {}
    void begin_part(std::size_t part) override;
    bool ended(const built_element& e) override;

  private:
    const standalone::run_changes& plan_;
    std::string ns_;
    std::size_t part_ = 0;
    bool placed_ = false;
};

// Whether `properties` (a w:sectPr of the main namespace `ns`) are those of a paragraph
// standing in the body: a section break.
bool ends_body_section(const xmlNode* properties, const std::string& ns);

// Adds to `ids` the relationships the section properties of part `part` name beyond its body:
// those it ends with, and those its first section break inherits.
void add_section_relationship_ids(const standalone::run_changes& plan, std::size_t part,
                                  std::set<std::string>& ids);

}  // namespace quirelane::engine::standalone
