#include <unistd.h>

#include <cstring>

#include "document/package/file_io.h"

namespace quirelane::document {

long long read_at_offset(int fd, void* out, std::size_t length, std::uint64_t offset) {
    static_assert(sizeof(off_t) >= 8, "large files need a 64-bit offset");
    return ::pread(fd, out, length, static_cast<off_t>(offset));
}

long long write_at_offset(int fd, const void* data, std::size_t length, std::uint64_t offset) {
    return ::pwrite(fd, data, length, static_cast<off_t>(offset));
}

std::FILE* temporary_file() { return std::tmpfile(); }

std::string file_error_text(int error) { return std::strerror(error); }

}  // namespace quirelane::document
