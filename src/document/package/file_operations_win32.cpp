// Windows: the folder a part goes to is held open by a handle (with a C runtime descriptor over
// it), and names are resolved from its path now, so that a folder renamed during a run still
// gets its parts. Each part is written to a hidden file beside its name and renamed over it
// when complete (MoveFileEx), as on systems without unnamed files: file_operations_portable.cpp
// refuses create_unnamed. A name another program holds open (a word processor has the
// document open) cannot be replaced: that fails with EBUSY.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>

#include "document/package/file_io.h"
#include "document/package/file_operations.h"
#include "document/package/win32_files.h"

namespace quirelane::document {
namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A C runtime descriptor that owns `handle`; -1 with errno set when none can be had.
int descriptor_of(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE) {
        set_errno_from_last_error();
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd < 0) {
        ::CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

}  // namespace

int file_operations::open_folder(const char* path) {
    const std::wstring wide = long_form(wide_of(path));
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, share_all, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(handle, &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            ::CloseHandle(handle);
            errno = ENOTDIR;
            return -1;
        }
    }
    const int fd = descriptor_of(handle, _O_RDONLY);
    if (fd >= 0) remember_folder_path(fd, wide);
    return fd;
}

// A folder is opened anew for every part: names are resolved from the path it was opened by.
int file_operations::reopen_folder(const char* path, int, const file_identity&) {
    return file_operations::open_folder(path);
}

int file_operations::create_at(int folder, const char* name, mode_t) {
    const std::optional<std::wstring> path = path_in_folder(folder, name);
    if (!path) return -1;
    // Hidden while it is written: renamed into place, it is made visible first.
    return descriptor_of(::CreateFileW(path->c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_HIDDEN, nullptr),
                         _O_RDWR | _O_BINARY);
}

ssize_t file_operations::write_at(int fd, const void* data, std::size_t length, off_t offset) {
    return static_cast<ssize_t>(
        write_at_offset(fd, data, length, static_cast<std::uint64_t>(offset)));
}

int file_operations::rename_at(int folder, const char* from, const char* to) {
    const std::optional<std::wstring> source = path_in_folder(folder, from);
    const std::optional<std::wstring> target = path_in_folder(folder, to);
    if (!source || !target) return -1;
    const DWORD attributes = ::GetFileAttributesW(source->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0) {
        ::SetFileAttributesW(source->c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN});
    }
    if (::MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
    const DWORD why = ::GetLastError();
    // A file that stays there and refuses to be replaced is held open by another program; a
    // folder is never replaced, as on POSIX systems.
    if (why == ERROR_ACCESS_DENIED || why == ERROR_SHARING_VIOLATION) {
        const DWORD there = ::GetFileAttributesW(target->c_str());
        if (there != INVALID_FILE_ATTRIBUTES) {
            errno = (there & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EISDIR : EBUSY;
            return -1;
        }
    }
    ::SetLastError(why);
    set_errno_from_last_error();
    return -1;
}

int file_operations::remove_at(int folder, const char* name) {
    return remove_file_at(folder, name);
}

int remove_file_at(int folder, const char* name) noexcept {
    const std::optional<std::wstring> path = path_in_folder(folder, name);
    if (!path) return -1;
    if (::DeleteFileW(path->c_str())) return 0;
    set_errno_from_last_error();
    return -1;
}

file_operations& system_file_operations() {
    static file_operations real;
    return real;
}

}  // namespace quirelane::document
