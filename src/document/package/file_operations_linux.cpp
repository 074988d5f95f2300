// Linux: a part is written to a file without a name (O_TMPFILE) and linked under its name when
// complete, so that nothing is left under any name if the process dies while writing.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "document/package/file_operations.h"

namespace quirelane::document {
namespace {

// Whether a file is linked by its descriptor (AT_EMPTY_PATH), which the system allows only to
// a privileged process on many kernels (refusing with ENOENT), until it has been refused once.
std::atomic<bool> link_by_descriptor{true};

}  // namespace

int file_operations::create_unnamed(int folder, mode_t mode) {
    return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int file_operations::link_at(int fd, int folder, const char* name) {
    // By the descriptor where that is allowed: it looks up no path. Else through /proc, which
    // needs no privilege, but for a process without /proc mounted.
    const bool by_descriptor = link_by_descriptor.load(std::memory_order_relaxed);
    if (by_descriptor) {
        if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT) return -1;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0) {
        // The descriptor was refused where /proc was not: the system wants a privilege for it.
        if (by_descriptor) link_by_descriptor.store(false, std::memory_order_relaxed);
        return 0;
    }
    if (errno != ENOENT) {
        if (by_descriptor) link_by_descriptor.store(false, std::memory_order_relaxed);
        return -1;
    }
    if (by_descriptor) return -1;
    return ::linkat(fd, "", folder, name, AT_EMPTY_PATH);
}

}  // namespace quirelane::document
