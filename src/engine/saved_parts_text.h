#pragma once

#include <optional>
#include <string>

namespace quirelane::engine {

// What a stopped run left, as both front ends say it: "12 of 40 parts were saved in DIR", or,
// when the run stopped before it planned its parts, the parts alone.
std::string saved_parts_text(int saved, std::optional<int> planned, const std::string& folder);

}  // namespace quirelane::engine
