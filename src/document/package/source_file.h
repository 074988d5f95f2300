#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

#include "document/c_handles.h"
#include "document/package/named_file.h"

namespace quirelane::document {

// The source document, opened once: the one descriptor serves its status, every read and every
// check, so a run keeps reading the file it opened whatever later happens to its path.
// Move-only; the descriptor is closed with it.
class source_file {
  public:
    // Opens a regular file for reading. Throws quirelane::error "cannot open 'PATH': reason".
    static source_file open(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return path_; }
    int descriptor() const { return fd_.get(); }
    const file_identity& identity() const { return identity_; }
    std::uint64_t size() const { return size_; }
    time_t modified() const { return modified_; }

    // The path it was opened by and the file it is.
    const named_file& named() const { return named_; }

    // Whether the file's content may have changed since it was opened: its size or modification
    // time differ, or its change time moved without a change of its links, mode or owner to
    // explain it (as when content is written and the modification time set back). Times are
    // compared as finely as the system's stat keeps them (whole seconds where it has no finer
    // field). One fstat.
    bool changed_since_open() const;

    // Reads up to `length` bytes at `offset`; fewer only at the end of the file. Returns the
    // number read, or -1 with errno set.
    long read_at(char* out, std::size_t length, std::uint64_t offset) const;

  private:
    source_file() = default;

    std::filesystem::path path_;
    unique_fd fd_;
    file_identity identity_;
    named_file named_;
    std::uint64_t size_ = 0;
    time_t modified_ = 0;
#ifdef _WIN32
    // As it was when opened: size, last write and change times (100 ns), attributes, links.
    struct windows_status {
        std::uint64_t size = 0;
        std::int64_t written = 0;
        std::int64_t changed = 0;
        std::uint32_t attributes = 0;
        std::uint32_t links = 0;
    } status_;
#else
    struct stat status_ {};  // as it was when opened
#endif
};

}  // namespace quirelane::document
