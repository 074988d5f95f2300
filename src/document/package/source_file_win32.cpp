// Windows: the source is opened with a handle that lets others read, write, rename and remove
// it (a word processor saves by writing a new file and renaming it over the old), and it is
// read at offsets through that handle.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "document/error.h"
#include "document/package/file_io.h"
#include "document/package/source_file.h"
#include "document/package/win32_files.h"
#include "document/utf8_path.h"

namespace quirelane::document {
namespace {

std::int64_t ticks(LARGE_INTEGER time) { return time.QuadPart; }

// 100 ns ticks since 1601 as seconds since 1970.
time_t unix_seconds(std::int64_t ticks_since_1601) {
    constexpr std::int64_t ticks_per_second = 10'000'000;
    constexpr std::int64_t seconds_1601_to_1970 = 11'644'473'600;
    return static_cast<time_t>(ticks_since_1601 / ticks_per_second - seconds_1601_to_1970);
}

struct status_now {
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
};

bool read_status(HANDLE handle, status_now& status) {
    return ::GetFileInformationByHandleEx(handle, FileBasicInfo, &status.basic,
                                          sizeof status.basic) &&
           ::GetFileInformationByHandleEx(handle, FileStandardInfo, &status.standard,
                                          sizeof status.standard);
}

}  // namespace

source_file source_file::open(const std::filesystem::path& path) {
    source_file file;
    file.path_ = path;
    const auto cannot_open = [&path](const std::string& why) {
        throw error("cannot open '" + utf8_of(path) + "': " + why);
    };
    const std::wstring wide = long_form(path.native());
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        cannot_open("not a regular file");
    }
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        cannot_open(std::strerror(errno));
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        cannot_open(std::strerror(EMFILE));
    }
    file.fd_.reset(fd);
    // A pipe or a device would block or never end.
    if (::GetFileType(handle) != FILE_TYPE_DISK) cannot_open("not a regular file");
    status_now status;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!read_status(handle, status) || !::GetFileInformationByHandle(handle, &info)) {
        set_errno_from_last_error();
        cannot_open(std::strerror(errno));
    }
    file.identity_ = {info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    file.size_ = static_cast<std::uint64_t>(status.standard.EndOfFile.QuadPart);
    file.modified_ = unix_seconds(ticks(status.basic.LastWriteTime));
    file.status_ = {file.size_, ticks(status.basic.LastWriteTime), ticks(status.basic.ChangeTime),
                    status.basic.FileAttributes, status.standard.NumberOfLinks};
    file.named_ = named_file::look_at(path, file.identity_);
    return file;
}

bool source_file::changed_since_open() const {
    status_now now;
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_.get()));
    if (handle == INVALID_HANDLE_VALUE || !read_status(handle, now)) return true;
    if (static_cast<std::uint64_t>(now.standard.EndOfFile.QuadPart) != status_.size ||
        ticks(now.basic.LastWriteTime) != status_.written) {
        return true;
    }
    const bool status_explained = now.basic.FileAttributes != status_.attributes ||
                                  now.standard.NumberOfLinks != status_.links;
    return ticks(now.basic.ChangeTime) != status_.changed && !status_explained;
}

long source_file::read_at(char* out, std::size_t length, std::uint64_t offset) const {
    std::size_t done = 0;
    while (done < length) {
        const long long n = read_at_offset(fd_.get(), out + done, length - done, offset + done);
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

}  // namespace quirelane::document
