#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/standalone/rule.h"

namespace quirelane::engine::standalone {

// Markers: a paired range marker (a bookmark, comment range, permission range, a tracked move's
// range, ...: see marker_kind) whose other end stands in another part is left out, and so is a
// comment range in a part that does not keep its comment (whose reference stands in another part).
// Planned after the uses, whose comment references it reads.
class marker_census final : public census_rule {
  public:
    void element(const met_element& e) override;
    void decide_changes(const part_layout& layout, standalone::run_changes& plan) override;

  private:
    struct marker {
        std::string kind;
        bool is_start = false;
        std::string id;
        std::size_t element = 0;
        std::size_t ordinal = 0;
    };
    std::vector<marker> markers_;
};

class marker_editor final : public element_rule {
  public:
    explicit marker_editor(const standalone::run_changes& plan) : plan_(plan) {}
    void started(const built_element& e) override;
    bool ended(const built_element& e) override;

  private:
    const standalone::run_changes& plan_;
    // A marker is empty: it ends right after it starts.
    xmlNode* last_ = nullptr;
    std::optional<std::size_t> last_ordinal_;
};

}  // namespace quirelane::engine::standalone
