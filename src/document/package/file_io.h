#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quirelane::document {

// Reads and writes at an offset of an open descriptor, leaving its position alone, so that
// threads may share it (pread and pwrite; on Windows, ReadFile and WriteFile at an offset).
// Each returns the number of bytes moved, or -1 with errno set.
long long read_at_offset(int fd, void* out, std::size_t length, std::uint64_t offset);
long long write_at_offset(int fd, const void* data, std::size_t length, std::uint64_t offset);

// A new temporary file, read and written in binary, removed when it is closed (std::tmpfile;
// on Windows in the user's temporary folder, not in the root of the drive, where a user may not
// write). Null with errno set on failure.
std::FILE* temporary_file();

// What errno `error` says to someone whose file write failed, in the system's words; on
// Windows, where a file another program holds open cannot be replaced, that is said plainly.
std::string file_error_text(int error);

}  // namespace quirelane::document
