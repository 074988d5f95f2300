#pragma once

#include <charconv>
#include <optional>
#include <string_view>

#include "document/xml/xml_names.h"

namespace quirelane::engine::standalone {

// A decimal attribute value, whole or not at all.
inline std::optional<int> whole_number(std::string_view text) {
    int value = 0;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || at != text.data() + text.size()) return std::nullopt;
    return value;
}

// An on/off attribute that says on: absent, it says off (unlike a property's w:val).
inline bool attribute_on(std::optional<std::string_view> value) {
    return value && document::on_off_value(*value);
}

}  // namespace quirelane::engine::standalone
