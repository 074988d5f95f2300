// Linux, macOS and the BSDs: a file's identity is its device and inode.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/package/named_file.h"

namespace quirelane::document {

std::optional<file_identity> identity_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return file_identity{st.st_dev, st.st_ino};
}

std::optional<file_identity> identity_of_open(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return file_identity{st.st_dev, st.st_ino};
}

std::optional<named_status> status_at(int folder, const char* name) {
    struct stat st {};
    if (::fstatat(folder, name, &st, 0) != 0) return std::nullopt;
    const bool read_only =
        S_ISREG(st.st_mode) &&
        ((st.st_mode & 0222) == 0 || ::faccessat(folder, name, W_OK, AT_EACCESS) != 0);
    return named_status{file_identity{st.st_dev, st.st_ino}, read_only};
}

}  // namespace quirelane::document
