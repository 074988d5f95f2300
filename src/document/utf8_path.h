#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quirelane::document {

// Paths from and to the UTF-8 text that names them on the command line, in the window and in
// messages. On Linux and macOS a path is its bytes, which these keep as they are (a name that
// is not UTF-8 included); on Windows a path is UTF-16, and a std::string given to
// std::filesystem::path directly would be read in the ANSI code page, so that a name in any
// other script became '?'. Bytes that are not UTF-8 (and, on Windows, halves of a surrogate
// pair) come out as U+FFFD there rather than failing.
#ifdef _WIN32
std::filesystem::path path_from_utf8(std::string_view text);  // win32_files.cpp
std::string utf8_of(const std::filesystem::path& path);
#else
inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
#endif

}  // namespace quirelane::document
