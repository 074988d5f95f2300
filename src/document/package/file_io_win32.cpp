#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "document/package/file_io.h"
#include "document/package/win32_files.h"

namespace quirelane::document {
namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

// One call moves at most this many bytes (a DWORD counts them).
constexpr std::size_t most_bytes = 1u << 30;

// Reads or writes, as `move` does, at `offset` of the file `fd`: the bytes moved, or -1 with
// errno set.
template <typename Move>
long long move_at_offset(int fd, std::uint64_t offset, Move move) {
    const HANDLE file = handle_of(fd);
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    OVERLAPPED where = at(offset);
    DWORD done = 0;
    if (!move(file, &where, &done)) {
        set_errno_from_last_error();
        return -1;
    }
    return done;
}

}  // namespace

long long read_at_offset(int fd, void* out, std::size_t length, std::uint64_t offset) {
    return move_at_offset(fd, offset, [&](HANDLE file, OVERLAPPED* where, DWORD* done) {
        // Reading from the end on reads nothing.
        return ::ReadFile(file, out, static_cast<DWORD>(std::min(length, most_bytes)), done,
                          where) ||
               ::GetLastError() == ERROR_HANDLE_EOF;
    });
}

long long write_at_offset(int fd, const void* data, std::size_t length, std::uint64_t offset) {
    return move_at_offset(fd, offset, [&](HANDLE file, OVERLAPPED* where, DWORD* done) {
        return ::WriteFile(file, data, static_cast<DWORD>(std::min(length, most_bytes)), done,
                           where);
    });
}

std::FILE* temporary_file() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH) {
        set_errno_from_last_error();
        return nullptr;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[MAX_PATH];
        if (!::GetTempFileNameW(folder, L"qrl", 0, name)) {
            set_errno_from_last_error();
            return nullptr;
        }
        // GetTempFileName made the file; it is opened anew to be removed when closed.
        const HANDLE handle = ::CreateFileW(
            name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
            TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            ::DeleteFileW(name);
            continue;
        }
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
        if (fd < 0) {
            ::CloseHandle(handle);
            errno = EMFILE;
            return nullptr;
        }
        if (std::FILE* file = ::_fdopen(fd, "w+b")) return file;
        ::_close(fd);
        return nullptr;
    }
    errno = EEXIST;
    return nullptr;
}

std::string file_error_text(int error) {
    if (error == EBUSY) {
        return "another program has the file open (close it there, then split again)";
    }
    return std::strerror(error);
}

}  // namespace quirelane::document
