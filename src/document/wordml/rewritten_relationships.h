#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/wordml/package_manifest.h"
#include "document/wordml/package_selection.h"

namespace quirelane::document {

// The text of a relationships part read with its text, without the relationships `keep` drops
// (by relationship), with the external ones `targets` gives a target (by relationship; empty:
// none) taking it, and with `added` after those it keeps; none when nothing changes.
std::optional<std::string> rewritten_relationships(
    const part_relationships& part, const std::vector<bool>& keep,
    const std::vector<added_relationship>& added, const std::string& name,
    const std::vector<std::optional<std::string>>& targets = {});

// The relationships part `text` (named `name`) with `added` after its relationships, whatever
// was done to it before. Throws quirelane::error when it cannot be parsed or serialised.
std::string with_added_relationships(const std::string& text,
                                     const std::vector<added_relationship>& added,
                                     const std::string& name);

// A relationships part named `name` holding `added` alone, for a part that had none.
std::string new_relationships_part(const std::vector<added_relationship>& added,
                                   const std::string& name);

}  // namespace quirelane::document
