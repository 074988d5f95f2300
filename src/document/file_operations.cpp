/*
 * Thin wrappers over the system calls that create, fill, name and remove files relative to an open
 * folder. Failures come back as -1 with errno set, for the caller to read.
 */
#include "document/file_operations.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace quirelane::document {

int file_operations::open_folder(const char* path) {
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int file_operations::create_unnamed(int folder, mode_t mode) {
    // The file has no directory entry, so it vanishes when closed unless link_at names it first.
    return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int file_operations::create_at(int folder, const char* name, mode_t mode) {
    return ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
}

ssize_t file_operations::write_at(int fd, const void* data, std::size_t length, off_t offset) {
    return ::pwrite(fd, data, length, offset);
}

int file_operations::link_at(int fd, int folder, const char* name) {
    // Through /proc, which needs no privilege; AT_EMPTY_PATH where /proc is not mounted.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0) return 0;
    // Only ENOENT leads to the second form; EEXIST, for a name already taken, goes straight back
    // to the caller.
    if (errno != ENOENT) return -1;
    return ::linkat(fd, "", folder, name, AT_EMPTY_PATH);
}

int file_operations::rename_at(int folder, const char* from, const char* to) {
    // Unlike link_at, this replaces an existing file called `to`, in one atomic step.
    return ::renameat(folder, from, folder, to);
}

int file_operations::remove_at(int folder, const char* name) { return ::unlinkat(folder, name, 0); }

file_operations& system_file_operations() {
    static file_operations real;
    return real;
}

}  // namespace quirelane::document
