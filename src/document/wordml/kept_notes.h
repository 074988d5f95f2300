#pragma once

#include <vector>

#include "document/wordml/notes_parts.h"
#include "document/wordml/part_references.h"

namespace quirelane::document {

// Which notes and comments of each of `parts` a part keeps, by part and then by note: those
// `named` name (the body, the headers and footers that stay), those a kept note names in turn,
// and those every part keeps (separators, those the settings name).
std::vector<std::vector<bool>> kept_notes(const std::vector<notes_part>& parts,
                                          const std::vector<const part_references*>& named);

}  // namespace quirelane::document
