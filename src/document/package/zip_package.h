#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document/c_handles.h"
#include "document/error.h"
#include "document/package/source_file.h"

namespace quirelane::document {

// One entry of the archive's central directory.
struct zip_entry {
    zip_uint64_t index = 0;
    std::string name;
    std::uint64_t size = 0;             // inflated size as declared
    std::uint64_t compressed_size = 0;  // stored bytes
    std::int32_t compression_method = 0;
};

// A zip archive opened read-only from a path. Owns the libzip handle; move-only.
// open() rejects what is not a zip archive, encrypted or unsupported entries, duplicate names
// and entries whose declared sizes describe a zip bomb. Entry contents are inflated on demand.
class zip_package {
  public:
    // Opens the file at `path` once and reads the archive through that one descriptor. Throws
    // quirelane::error saying why the file is not a usable package.
    static zip_package open(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return file_->path(); }
    const file_identity& identity() const { return file_->identity(); }
    const source_file& file() const { return *file_; }
    const std::vector<zip_entry>& entries() const { return entries_; }

    // The entry of that part name, compared case-insensitively as package part names are;
    // nullptr when there is none.
    const zip_entry* find(std::string_view name) const;

    // Inflates an entry whole. Throws when it inflates past `limit` bytes ("document too
    // large"), past its declared size or fails its CRC ("damaged package").
    std::string read(const zip_entry& entry, std::uint64_t limit) const;

    // read() in pieces: each piece goes to `sink` as it is inflated. The checks of read() hold;
    // those of the whole entry (its size, its CRC) throw after the last piece.
    void read_in_pieces(const zip_entry& entry, std::uint64_t limit,
                        const std::function<void(const char*, std::size_t)>& sink) const;

    // Inflates every entry to its end under a byte counter, checking sizes and CRCs, so that a
    // damaged entry is never copied onward; entries already read whole are not read again.
    // Throws on the first damaged entry, or quirelane::stopped once `stop` says so (asked every
    // 64 KiB).
    void verify_all(const stop_request& stop = {}) const;

    // The same archive read through a libzip handle of its own, over the same descriptor, for
    // another thread: one handle is never used by two threads at once. Its entries are these.
    zip_package another_reader() const;

    // The libzip handle, for copying entries' compressed bytes into another archive.
    zip_t* handle() const { return zip_.get(); }

  private:
    zip_package() = default;
    static zip_ptr open_handle(const std::shared_ptr<const source_file>& file);
    [[noreturn]] void throw_read_failure(const zip_entry& entry, const zip_error_t* err) const;
    // Streams an entry through `sink` in chunks; returns the number of bytes inflated.
    template <typename Sink>
    std::uint64_t inflate(const zip_entry& entry, std::uint64_t limit, Sink&& sink) const;

    std::shared_ptr<const source_file> file_;  // shared with the archive's input source
    zip_ptr zip_;
    std::vector<zip_entry> entries_;
    mutable std::unordered_set<zip_uint64_t> verified_;  // entries read to their end intact
};

}  // namespace quirelane::document
