#include "document/package/output_folder.h"

#include <cerrno>
#include <string>

#include "document/utf8_path.h"

namespace quirelane::document {

int output_folder::open(file_operations& files, const std::filesystem::path& path) {
    const std::string name = utf8_of(path.empty() ? std::filesystem::path(".") : path);
    if (fd_ && identity_) {
        const int fd = files.reopen_folder(name.c_str(), fd_.get(), *identity_);
        if (fd == fd_.get()) return fd;
        const int error = errno;
        fd_.reset(fd);
        errno = error;
    } else {
        fd_.reset(files.open_folder(name.c_str()));
    }
    identity_.reset();
    if (!fd_) return -1;
    identity_ = identity_of_open(fd_.get());
    return fd_.get();
}

}  // namespace quirelane::document
