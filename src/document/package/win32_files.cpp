#include "document/package/win32_files.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "document/utf8_path.h"

namespace quirelane::document {

void set_errno_from_last_error() noexcept {
    switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            errno = ENOENT;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            errno = EEXIST;
            break;
        // Another program holds the file open without letting it be replaced or removed.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            errno = EBUSY;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_CURRENT_DIRECTORY:
            errno = EACCES;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        case ERROR_FILENAME_EXCED_RANGE:
            errno = ENAMETOOLONG;
            break;
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_PARAMETER:
            errno = EINVAL;
            break;
        case ERROR_DIR_NOT_EMPTY:
            errno = ENOTEMPTY;
            break;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            errno = ENOMEM;
            break;
        case ERROR_TOO_MANY_OPEN_FILES:
            errno = EMFILE;
            break;
        case ERROR_NOT_SUPPORTED:
            errno = EOPNOTSUPP;
            break;
        default:
            errno = EIO;
            break;
    }
}

std::wstring wide_of(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(wide_of(std::string(text)));
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                          nullptr, nullptr);
    return text;
}

std::wstring long_form(const std::wstring& path) {
    if (path.empty() || path.rfind(L"\\\\?\\", 0) == 0) return path;
    const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (written == 0 || written >= n) return path;
    full.resize(written);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

namespace {

std::mutex folder_paths_mutex;
std::map<int, std::wstring> folder_paths;

}  // namespace

void remember_folder_path(int folder, const std::wstring& path) {
    const std::lock_guard lock(folder_paths_mutex);
    folder_paths[folder] = path;
}

std::optional<std::wstring> path_in_folder(int folder, const char* name) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(folder));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return std::nullopt;
    }
    // The folder's path now, wherever it has moved since it was opened.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) {
            // Wine cannot say the path of a folder past 260 characters: the path it was opened by.
            const DWORD why = ::GetLastError();
            const std::lock_guard lock(folder_paths_mutex);
            const auto known = folder_paths.find(folder);
            if (known == folder_paths.end()) {
                ::SetLastError(why);
                set_errno_from_last_error();
                return std::nullopt;
            }
            std::wstring path = known->second;
            if (path.back() != L'\\') path += L'\\';
            return path + wide_of(name);
        }
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            if (path.rfind(L"\\\\?\\", 0) != 0) path.insert(0, L"\\\\?\\");
            if (!path.empty() && path.back() != L'\\') path += L'\\';
            return path + wide_of(name);
        }
        buffer.resize(n + 1);
    }
}

}  // namespace quirelane::document
