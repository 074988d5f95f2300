// Linux: a part is written to a file without a name (O_TMPFILE) and linked under its name when
// complete, so that nothing is left under any name if the process dies while writing.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "document/package/file_operations.h"

namespace quirelane::document {

int file_operations::create_unnamed(int folder, mode_t mode) {
    return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int file_operations::link_at(int fd, int folder, const char* name) {
    // Through /proc, which needs no privilege; AT_EMPTY_PATH where /proc is not mounted.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return -1;
    return ::linkat(fd, "", folder, name, AT_EMPTY_PATH);
}

}  // namespace quirelane::document
