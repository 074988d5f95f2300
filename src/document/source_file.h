#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

#include "document/c_handles.h"

namespace quirelane::document {

// Identity of a file on disk, to tell whether two paths name the same file.
struct file_identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const file_identity&) const = default;
};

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

    // Reads up to `length` bytes at `offset`; fewer only at the end of the file. Returns the
    // number read, or -1 with errno set.
    long read_at(char* out, std::size_t length, std::uint64_t offset) const;

  private:
    source_file() = default;

    std::filesystem::path path_;
    unique_fd fd_;
    file_identity identity_;
    std::uint64_t size_ = 0;
    time_t modified_ = 0;
};

}  // namespace quirelane::document
