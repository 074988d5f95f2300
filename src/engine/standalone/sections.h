#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "document/xml/kept_elements.h"
#include "engine/standalone/rule.h"

namespace quirelane::engine::standalone {

// A section break of the body: the body element it ends, and its properties made continuous.
struct section_break {
    std::size_t element = 0;
    xmlNode* properties = nullptr;
};

// Sections: a part ends with the section properties of the first break at or after its last
// element, its own last section's.
class section_census final : public census_rule {
  public:
    void element(const met_element& e) override;
    void plan(const part_layout& layout, standalone_plan& plan) override;

    // Whether the first pass is to build this element alone for it: the section properties of
    // a paragraph standing in the body.
    bool capture(int depth, std::string_view local_name, std::string_view ns) const;
    // Takes the section properties of a break (or the body's own), in the body element
    // `element`.
    void take(const xmlNode* properties, std::size_t element, const std::string& ns);

    // The breaks in body order, once planned; their properties live in the plan's sections.
    const std::vector<section_break>& breaks() const { return breaks_; }

  private:
    bool in_properties_of_body_paragraph_ = false;
    std::string body_element_name_;  // the local name of the current body element
    std::string ns_;
    std::vector<section_break> breaks_;
    // The breaks' properties outlive the tree they were read from, which a failed or stopped
    // reading frees at once.
    document::kept_elements kept_;
};

}  // namespace quirelane::engine::standalone
