#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "document/error.h"
#include "document/package/file_io.h"
#include "document/package/source_file.h"
#include "document/utf8_path.h"

namespace quirelane::document {
namespace {

// A status time as finely as the system keeps it; whole seconds where stat has no finer field.
struct status_time {
    time_t seconds;
    long nanoseconds;
    bool operator==(const status_time&) const = default;
};

#if defined(QUIRELANE_STAT_TIMES_MTIM)
status_time modification_time(const struct stat& st) {
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}
status_time change_time(const struct stat& st) { return {st.st_ctim.tv_sec, st.st_ctim.tv_nsec}; }
#elif defined(QUIRELANE_STAT_TIMES_MTIMESPEC)
status_time modification_time(const struct stat& st) {
    return {st.st_mtimespec.tv_sec, st.st_mtimespec.tv_nsec};
}
status_time change_time(const struct stat& st) {
    return {st.st_ctimespec.tv_sec, st.st_ctimespec.tv_nsec};
}
#else
status_time modification_time(const struct stat& st) { return {st.st_mtime, 0}; }
status_time change_time(const struct stat& st) { return {st.st_ctime, 0}; }
#endif

}  // namespace

source_file source_file::open(const std::filesystem::path& path) {
    source_file file;
    file.path_ = path;
    const auto cannot_open = [&path](const std::string& why) {
        throw error("cannot open '" + utf8_of(path) + "': " + why);
    };
    // O_NONBLOCK so that a named pipe does not block the open; a pipe is refused below anyway.
    file.fd_.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.fd_) cannot_open(std::strerror(errno));
    struct stat st {};
    if (::fstat(file.fd_.get(), &st) != 0) cannot_open(std::strerror(errno));
    // A folder reads as empty, and a pipe or a device would block or never end.
    if (!S_ISREG(st.st_mode)) cannot_open("not a regular file");
    const int flags = ::fcntl(file.fd_.get(), F_GETFL);
    if (flags >= 0) ::fcntl(file.fd_.get(), F_SETFL, flags & ~O_NONBLOCK);
    file.identity_ = {st.st_dev, st.st_ino};
    file.size_ = static_cast<std::uint64_t>(st.st_size);
    file.modified_ = st.st_mtime;
    file.status_ = st;
    file.named_ = named_file::look_at(path, file.identity_);
    return file;
}

bool source_file::changed_since_open() const {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return true;
    if (st.st_size != status_.st_size || modification_time(st) != modification_time(status_)) {
        return true;
    }
    const bool status_explained = st.st_nlink != status_.st_nlink ||
                                  st.st_mode != status_.st_mode || st.st_uid != status_.st_uid ||
                                  st.st_gid != status_.st_gid;
    return change_time(st) != change_time(status_) && !status_explained;
}

long source_file::read_at(char* out, std::size_t length, std::uint64_t offset) const {
    std::size_t done = 0;
    while (done < length) {
        const long long n = read_at_offset(fd_.get(), out + done, length - done, offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

}  // namespace quirelane::document
