#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/error.h"

namespace quirelane::document {

// A part as the text of each child of its root and the text around them, so that the part
// holding only some of its root's children is a concatenation.
struct part_text {
    std::string before, after;
    std::vector<std::string> children;
    std::optional<std::string> root_prefix;  // of the root's namespace; none: the default one

    // The part with the children `kept` says, then `extra` after them.
    std::string render(const std::vector<bool>& kept,
                       const std::vector<std::string>& extra = {}) const;
};

// The part without the children `kept` drops; none when it keeps them all.
std::optional<std::string> without_children(const part_text& text, const std::vector<bool>& kept);

// Splits a parsed part at its root's children; the root loses them. Throws quirelane::error
// when the part cannot be serialised.
part_text split_at_root_children(xmlDoc* doc, const std::string& name);

// The whole document as text, without the line break the serialiser ends it with.
std::string serialised_document(xmlDoc* doc, const std::string& name);

// `p`, or quirelane::error when libxml2 had no memory to make it for the part `name`.
template <typename T>
T* made(T* p, const std::string& name) {
    if (!p) throw error("out of memory serialising " + name);
    return p;
}

// A new root element `local_name` of `doc` in the namespace `ns` bound to `prefix` (none: the
// default namespace), for the part `name`.
xmlNode* new_root(xmlDoc* doc, const char* local_name, std::string_view ns,
                  const std::optional<std::string>& prefix, const std::string& name);

}  // namespace quirelane::document
