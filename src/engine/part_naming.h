#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quirelane::engine {

// How a run names its parts when not from the text of each part's first paragraph with text, as
// it does by default. Every name still goes through clean_title and takes the part's number.
struct part_naming {
    // The parts' names in order, one for each part (a run whose parts are not as many fails
    // before it writes anything).
    std::optional<std::vector<std::string>> names = std::nullopt;
    // An ICU regular expression: a part is named from its first match in the text a reader
    // shows (see visible_text), looked for in each body element in turn; a part without one
    // keeps the name it would have had. Empty for none.
    std::string match = {};
    // Whether the first paragraph with text names its part from the text a reader shows, not
    // from all of its character data (field instructions, deleted text, drawing coordinates).
    bool visible = false;

    bool is_usual() const { return !names && match.empty() && !visible; }
};

// Why the parts of a run cannot be named by `naming`: its names are not `parts` many; none when
// they can.
std::optional<std::string> name_count_error(const part_naming& naming, std::size_t parts);

// Why `pattern` is no regular expression ICU reads, with where; none when it is one.
std::optional<std::string> name_pattern_error(const std::string& pattern);

}  // namespace quirelane::engine
