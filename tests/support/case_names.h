#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace quirelane::test {

// A test name made of `text`: its ASCII letters and digits kept, every other run of bytes one
// "_", none at either end; "empty" when nothing is left.
inline std::string identifier(std::string_view text) {
    std::string name;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "empty" : name;
}

// The name of the case at `index` of a table, described by `text`: the index keeps two cases
// that read alike apart ("3_Chapter_1_Introduction").
inline std::string case_name(std::size_t index, std::string_view text) {
    return std::to_string(index) + "_" + identifier(text);
}

}  // namespace quirelane::test
