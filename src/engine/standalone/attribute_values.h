#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace quirelane::engine::standalone {

// A decimal attribute value, whole or not at all.
inline std::optional<int> whole_number(std::string_view text) {
    int value = 0;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || at != text.data() + text.size()) return std::nullopt;
    return value;
}

// An on/off attribute value that says on.
inline bool is_on(std::optional<std::string_view> value) {
    return value && (*value == "1" || *value == "true" || *value == "on");
}

}  // namespace quirelane::engine::standalone
