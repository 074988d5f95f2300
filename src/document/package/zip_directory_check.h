#pragma once

#include <zip.h>

#include <vector>

#include "document/package/source_file.h"
#include "document/package/zip_package.h"

namespace quirelane::document {

// libzip takes entry names from the central directory and does not compare them with the local
// headers, which other readers use. A package whose two sets of names differ means different
// things to different tools: walks the central directory as libzip read it (the same entries in
// the same order) and compares each entry's name with its local header's. Throws
// quirelane::error "damaged package: ..." at the first difference.
void check_local_names(const source_file& file, zip_t* zip, const std::vector<zip_entry>& entries);

}  // namespace quirelane::document
