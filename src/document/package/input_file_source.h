#pragma once

#include <zip.h>

#include <memory>

#include "document/package/source_file.h"

namespace quirelane::document {

// A libzip source that reads an archive file with pread through a read-ahead buffer. libzip's
// own file source goes through stdio with a buffer of a few KiB and seeks before every read, so
// copying an image costs a read and a seek per 4 KiB; this one costs a pread per 256 KiB and no
// seeks. The source keeps a share of `file` and reads its descriptor. Returns nullptr with
// `error` set when it cannot be made.
zip_source_t* create_input_file_source(std::shared_ptr<const source_file> file, zip_error_t* error);

}  // namespace quirelane::document
