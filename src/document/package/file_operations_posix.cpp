#include <fcntl.h>
#include <stdio.h>  // renameat
#include <sys/stat.h>
#include <unistd.h>

#include "document/package/file_io.h"
#include "document/package/file_operations.h"

namespace quirelane::document {

// The calls every POSIX system has (Windows: file_operations_win32.cpp). Making and linking a file
// without a name differ by platform: file_operations_linux.cpp and file_operations_portable.cpp.

int file_operations::open_folder(const char* path) {
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int file_operations::reopen_folder(const char* path, int open, const file_identity& identity) {
    struct stat st {};
    if (::stat(path, &st) != 0) return -1;
    if (S_ISDIR(st.st_mode) && file_identity{st.st_dev, st.st_ino} == identity) return open;
    return file_operations::open_folder(path);
}

int file_operations::create_at(int folder, const char* name, mode_t mode) {
    return ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
}

ssize_t file_operations::write_at(int fd, const void* data, std::size_t length, off_t offset) {
    return static_cast<ssize_t>(
        write_at_offset(fd, data, length, static_cast<std::uint64_t>(offset)));
}

int file_operations::rename_at(int folder, const char* from, const char* to) {
    return ::renameat(folder, from, folder, to);
}

int file_operations::remove_at(int folder, const char* name) {
    return remove_file_at(folder, name);
}

int remove_file_at(int folder, const char* name) noexcept { return ::unlinkat(folder, name, 0); }

file_operations& system_file_operations() {
    static file_operations real;
    return real;
}

}  // namespace quirelane::document
