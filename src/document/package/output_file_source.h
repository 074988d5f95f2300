#pragma once

#include <zip.h>

#include <memory>

#include "document/package/part_file.h"

namespace quirelane::document {

// A libzip source that writes a new archive into `file`: libzip's writes, seeks and tells go to
// it, a commit commits it after asking `check`, and a rollback discards it. The source keeps a
// share of `file`, so that the caller can ask it why a commit was refused. Open it with
// zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, ...). Returns nullptr with `error`
// set when it cannot be made.
zip_source_t* create_output_file_source(std::shared_ptr<part_file> file,
                                        part_file::commit_check check, zip_error_t* error);

}  // namespace quirelane::document
