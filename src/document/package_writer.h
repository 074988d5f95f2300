#pragma once

#include <filesystem>
#include <string>

#include "document/file_operations.h"
#include "document/zip_package.h"

namespace quirelane::document {

// What a run says when its source was written to while it ran.
inline constexpr const char* changed_source_description =
    "the source document changed during the run";

// Writes a copy of `source` as the file `name` in `folder`, in which the entry `replaced` holds
// `replacement`. Every other entry keeps its name, place and compressed bytes (nothing is
// inflated or deflated again); `replacement` is deflated. The copy is written to a temporary
// file in the folder and renamed over `name` when complete, so a failure leaves no partial file
// under `name` and a file already there keeps its content. Refuses to write over the source
// package itself, under any path, and over a read-only file; refuses to give the copy its name
// when the source has changed since it was opened (changed_source_description). Every file
// operation goes through `files`. Throws quirelane::error "cannot write 'FOLDER/NAME': reason"
// with the system's reason.
void write_package_copy(const zip_package& source, const zip_entry& replaced,
                        const std::string& replacement, const std::filesystem::path& folder,
                        const std::string& name, file_operations& files = system_file_operations());

}  // namespace quirelane::document
