// Systems without files that have no name (macOS, the BSDs), and Linux when built with
// QUIRELANE_PORTABLE_FILES: no unnamed file is ever made, so part_file writes each part to a
// hidden file of its own in the output folder and renames it into place.

#include <cerrno>

#include "document/package/file_operations.h"

namespace quirelane::document {

int file_operations::create_unnamed(int, mode_t) {
    errno = EOPNOTSUPP;
    return -1;
}

// Never reached, since no unnamed file is made; refused as the call it stands for would be.
int file_operations::link_at(int, int, const char*) {
    errno = EOPNOTSUPP;
    return -1;
}

}  // namespace quirelane::document
