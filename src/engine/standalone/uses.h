#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "engine/standalone/rule.h"

namespace quirelane::engine::standalone {

// Uses: what each part refers to outside its body, so that its package keeps just that: the
// relationships its elements name, and the notes and comments it references (the section
// properties it ends with are the sections' to tell: add_section_relationship_ids). Every copy
// of markup-compatible content counts here: a reader may show either.
class use_census final : public census_rule {
  public:
    void element(const met_element& e) override;
    void decide_changes(const part_layout& layout, standalone::run_changes& plan) override;

  private:
    part_uses uses_;
};

}  // namespace quirelane::engine::standalone
