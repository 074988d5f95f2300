#pragma once

#include <optional>
#include <string>

namespace quirelane::document {

// What the Windows file layer shares. Windows only.

// Sets errno from the calling thread's last Windows error (GetLastError), as the POSIX call
// a Windows call stands for would have set it.
void set_errno_from_last_error() noexcept;

// UTF-16 of UTF-8 text (invalid bytes become U+FFFD).
std::wstring wide_of(const std::string& utf8);

// `path` in the long form (\\?\C:\..., \\?\UNC\server\...) that is not held to 260
// characters, made absolute; as it is when it cannot be.
std::wstring long_form(const std::wstring& path);

// Notes the path an open folder was opened by, for when the system cannot say its path now.
void remember_folder_path(int folder, const std::wstring& path);

// The full path of `name` in the open folder `folder` (a descriptor of open_folder's), in the
// long form (\\?\C:\...) that is not held to 260 characters; none with errno set when the
// folder's path cannot be had.
std::optional<std::wstring> path_in_folder(int folder, const char* name);

}  // namespace quirelane::document
