#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quirelane::document {

// make_sections_continuous on an element's bytes rather than its tree: `element` is one
// well-formed element as it stands in a part, whose main namespace is bound to `prefix` where it
// stands. Every w:sectPr in it gets a w:type of "continuous" (an existing one's w:val replaced,
// a new one placed as make_section_continuous places it), and every other byte stays. Nothing
// (the tree must do it) when the element is of a shape this does not read: a namespace
// declared inside it, the main namespace without a prefix, a w:type with another attribute
// named val.
std::optional<std::string> sections_made_continuous(std::string_view element,
                                                    std::string_view prefix);

}  // namespace quirelane::document
