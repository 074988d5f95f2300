#pragma once

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>

#include "engine/run_survey.h"

namespace quirelane::engine::standalone {

// Where the body's elements go: the parts of a run, as the first pass planned them.
struct part_layout {
    const body_survey& body;
    // The source's main relationship ids: a relationship a part adds takes another.
    const std::set<std::string>& taken_ids;

    std::size_t count() const { return body.parts.size(); }
    std::size_t first_element(std::size_t part) const { return body.parts[part].first_element; }
    // The last of its elements other than range markers, whose section is the part's last:
    // range ends that stand after a section break in the body end ranges of that section.
    std::size_t last_element(std::size_t part) const {
        if (const auto& content = body.parts[part].last_content) return *content;
        return part + 1 < body.parts.size() ? body.parts[part + 1].first_element - 1
                                            : body.total - 1;
    }
    // The part body element `element` goes to.
    std::size_t part_of(std::size_t element) const {
        const auto it = std::upper_bound(
            body.parts.begin(), body.parts.end(), element,
            [](std::size_t e, const planned_part& p) { return e < p.first_element; });
        return static_cast<std::size_t>(it - body.parts.begin()) - 1;
    }
};

}  // namespace quirelane::engine::standalone
