#pragma once

#include <zip.h>

#include <string>

#include "document/file_operations.h"

namespace quirelane::document {

// A libzip source for writing a new archive named `name` in the open folder `folder`. The
// archive is written to a hidden temporary file in that folder through a large buffer (libzip's
// own file source writes in pieces of a few KiB), and renamed over `name` only when libzip
// commits it; a rollback or a failure on the way removes the temporary file, so `name` is either
// the whole new archive or untouched. Every file operation goes through `files`; `folder` must
// stay open until the source is freed. Open it with
// zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, ...). Returns nullptr with `error`
// set when it cannot be made.
zip_source_t* create_output_file_source(file_operations& files, int folder, std::string name,
                                        zip_error_t* error);

}  // namespace quirelane::document
