#pragma once

#include <zip.h>

#include <filesystem>

namespace quirelane::document {

// A libzip source for writing a new archive to `target`. The archive is written to a temporary
// file beside `target` through a large buffer (libzip's own file source writes in pieces of a
// few KiB), and renamed over `target` only when libzip commits it; a rollback or a failure on
// the way removes the temporary file, so `target` is either the whole new archive or untouched.
// Open it with zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, ...). Returns nullptr
// with `error` set when it cannot be made.
zip_source_t* create_output_file_source(const std::filesystem::path& target, zip_error_t* error);

}  // namespace quirelane::document
