#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/run_survey.h"

namespace quirelane::engine {

// Each part's first element and file name, as a run's first pass planned them.
struct planned_parts {
    std::vector<std::size_t> starts;
    std::vector<std::string> names;
};

inline planned_parts planned(const body_survey& plan) {
    planned_parts parts;
    for (const auto& part : plan.parts) {
        parts.starts.push_back(part.first_element);
        parts.names.push_back(part.file_name);
    }
    return parts;
}

}  // namespace quirelane::engine
