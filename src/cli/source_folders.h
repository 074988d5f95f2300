#pragma once

#include <string>
#include <vector>

namespace quirelane::cli {

// The subfolders of --out that several sources are split into, one per source in order: the
// source's file name without its extension, with a leading "." or "-" made "_" and a name of
// dots only (or none) made "document", so that no name leaves --out, hides or reads as an
// option; a name met before (letter case aside) gets "-2", "-3", ... appended.
std::vector<std::string> source_folder_names(const std::vector<std::string>& sources);

}  // namespace quirelane::cli
