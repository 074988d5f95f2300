// Windows: a file's identity is its volume's serial number and its file index (stat's st_ino is
// 0 there, which would make every file the same file).

#include <io.h>
#include <windows.h>

#include "document/package/named_file.h"
#include "document/package/win32_files.h"

namespace quirelane::document {
namespace {

struct handle_status {
    file_identity identity;
    DWORD attributes;
};

std::optional<handle_status> status_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return handle_status{
        file_identity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow},
        info.dwFileAttributes};
}

// The status of what `path` names, links followed; opened for no access, so that a file another
// program holds open can still be looked at.
std::optional<handle_status> status_at_path(const std::wstring& path) {
    const HANDLE handle = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<handle_status> status = status_of(handle);
    ::CloseHandle(handle);
    return status;
}

}  // namespace

std::optional<file_identity> identity_of(const std::filesystem::path& path) {
    const auto status = status_at_path(long_form(path.empty() ? L"." : path.native()));
    if (!status) return std::nullopt;
    return status->identity;
}

std::optional<file_identity> identity_of_open(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const auto status = status_of(handle);
    if (!status) return std::nullopt;
    return status->identity;
}

std::optional<named_status> status_at(int folder, const char* name) {
    const std::optional<std::wstring> path = path_in_folder(folder, name);
    if (!path) return std::nullopt;
    const auto status = status_at_path(*path);
    if (!status) return std::nullopt;
    const bool read_only = (status->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                           (status->attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return named_status{status->identity, read_only};
}

}  // namespace quirelane::document
