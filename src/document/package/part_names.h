#pragma once

#include <string>
#include <string_view>

namespace quirelane::document {

// Package part names compare case-insensitively (ASCII). Returns the name folded for comparison.
std::string fold_part_name(std::string_view name);

// Resolves a relationship target against the part that holds the relationship, as zip entry
// names are written: "word/document.xml" + "styles.xml" -> "word/styles.xml",
// "/word/x.xml" -> "word/x.xml", "../media/a.png" from "word/sub/p.xml" -> "word/media/a.png".
// Returns an empty text when the target climbs above the package root.
std::string resolve_part_target(std::string_view source_part, std::string_view target);

// A part name or target with its %-escapes decoded ("my%20image.png" -> "my image.png"); a
// malformed escape stays as it is.
std::string percent_decoded(std::string_view name);

// The relationships part of a part: "word/document.xml" -> "word/_rels/document.xml.rels";
// the package itself ("") -> "_rels/.rels".
std::string relationships_part_of(std::string_view part);

}  // namespace quirelane::document
