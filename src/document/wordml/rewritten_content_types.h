#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/wordml/package_manifest.h"

namespace quirelane::document {

// The override that gives the relationships part `rels_name`, which the package lacks, its
// content type, as a child of the content types' root; none when a child already types it (its
// override, or the default for the extension "rels").
std::optional<std::string> override_for_new_relationships(const content_types& types,
                                                          const std::string& rels_name,
                                                          const std::string& name);

// The content types without the overrides of the entries `keep` (by entry) drops, with
// `added_override` after the rest; none when nothing changes.
std::optional<std::string> rewritten_content_types(
    const content_types& types, const std::vector<bool>& keep,
    const std::optional<std::string>& added_override);

}  // namespace quirelane::document
