#pragma once

#include <filesystem>
#include <string>

#include "document/zip_package.h"

namespace quirelane::document {

// Writes a copy of `source` to `target` in which the entry `replaced` holds `replacement`.
// Every other entry keeps its name, place and compressed bytes (nothing is inflated or
// deflated again); `replacement` is deflated. The copy is written to a temporary file in the
// target's folder and renamed over `target` when complete, so a failure leaves no partial file
// under `target` and a file already there keeps its content. Refuses to write over the source
// package itself, under any path. Throws quirelane::error with the system's reason.
void write_package_copy(const zip_package& source, const zip_entry& replaced,
                        const std::string& replacement, const std::filesystem::path& target);

}  // namespace quirelane::document
