#pragma once

#include <zip.h>

namespace quirelane::document {

// A source of entry `index` of `from` as it is stored (its compressed bytes, unchanged), to add
// to `archive`; `from` must stay open until `archive` is closed. Null with the error in
// `archive` on failure. libzip 1.10 renamed the call and deprecated the old name.
inline zip_source_t* stored_entry_source(zip_t* archive, zip_t* from, zip_uint64_t index) {
#if LIBZIP_VERSION_MAJOR > 1 || (LIBZIP_VERSION_MAJOR == 1 && LIBZIP_VERSION_MINOR >= 10)
    return zip_source_zip_file(archive, from, index, ZIP_FL_COMPRESSED, 0, -1, nullptr);
#else
    return zip_source_zip(archive, from, index, ZIP_FL_COMPRESSED, 0, -1);
#endif
}

}  // namespace quirelane::document
