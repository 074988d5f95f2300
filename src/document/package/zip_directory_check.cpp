#include "document/package/zip_directory_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "document/error.h"
#include "document/package/zip_records.h"
#include "document/utf8_path.h"

namespace quirelane::document {
namespace {

namespace records = zip_records;

// Starts at the highest byte and shifts down: the bytes 34 12 give 0x12, then 0x1234. More than 8
// bytes would push the upper ones out of the result.
std::uint64_t le(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

[[noreturn]] void inconsistent() {
    throw error("damaged package: the zip directory is inconsistent");
}

// A run of bytes read from the package, with little-endian fields read at offsets into it.
class record {
  public:
    explicit record(std::string bytes) : bytes_(std::move(bytes)) {}
    // There is no bounds check here: the caller must know that offset + width lies within bytes_,
    // as it does for a record read at its full fixed size.
    std::uint64_t field(std::size_t offset, int width) const {
        return le(reinterpret_cast<const unsigned char*>(bytes_.data()) + offset, width);
    }
    std::uint16_t u16(std::size_t offset) const {
        return static_cast<std::uint16_t>(field(offset, 2));
    }
    std::uint32_t u32(std::size_t offset) const {
        return static_cast<std::uint32_t>(field(offset, 4));
    }
    std::uint64_t u64(std::size_t offset) const { return field(offset, 8); }
    std::size_t size() const { return bytes_.size(); }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// Reads byte ranges of the package file; a range past its end is a damaged package, a failed
// read is the system's fault and says so.
class range_reader {
  public:
    explicit range_reader(const source_file& file) : file_(file) {}
    std::uint64_t size() const { return file_.size(); }
    record read(std::uint64_t offset, std::uint64_t length) const {
        if (offset > size() || length > size() - offset) inconsistent();
        std::string bytes(static_cast<std::size_t>(length), '\0');
        const long n = file_.read_at(bytes.data(), bytes.size(), offset);
        if (n < 0) {
            throw error("cannot read '" + utf8_of(file_.path()) + "': " + std::strerror(errno));
        }
        if (static_cast<std::uint64_t>(n) != length) inconsistent();
        return record(std::move(bytes));
    }

  private:
    const source_file& file_;
};

struct directory_location {
    std::uint64_t entry_count = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

// The end record is normally last, followed only by its comment. Otherwise it is looked for as
// common readers look for it: back from the end over the last bytes a record and its comment can
// take, for the last record that holds the comment length libzip read, fits in the file with its
// comment, and describes a directory that ends before it starts; bytes may follow it.
directory_location find_directory(const range_reader& file, zip_t* zip) {
    namespace eocd = records::end_of_directory;
    zip_int32_t comment_length = 0;
    zip_get_archive_comment(zip, &comment_length, ZIP_FL_ENC_RAW);
    const std::uint64_t comment = static_cast<std::uint64_t>(std::max(comment_length, 0));
    const std::uint64_t tail = eocd::size + comment;
    if (file.size() < tail) inconsistent();
    std::uint64_t eocd_offset = file.size() - tail;
    record end = file.read(eocd_offset, eocd::size);
    // The comment length must agree as well, so that stray signature bytes at this spot do not
    // pass for the end record.
    if (end.u32(0) != eocd::signature || end.u16(eocd::comment_length) != comment) {
        const std::uint64_t start =
            file.size() > eocd::search_window ? file.size() - eocd::search_window : 0;
        const record window = file.read(start, file.size() - start);
        bool found = false;
        // The decrement sits in the condition, so the first position tried is window.size() -
        // eocd::size, the last place where a whole record fits, and the final one is 0.
        for (std::size_t at = window.size() - eocd::size + 1; at-- > 0 && !found;) {
            if (window.u32(at) != eocd::signature ||
                window.u16(at + eocd::comment_length) != comment || window.size() - at < tail) {
                continue;
            }
            const std::uint64_t size = window.u32(at + eocd::directory_size);
            const std::uint64_t offset = window.u32(at + eocd::directory_offset);
            const bool in_zip64_records =
                size == records::zip64_marker_32 || offset == records::zip64_marker_32;
            // A marker only says that the real value is in the zip64 records, so it cannot be
            // tested as an offset or size. Otherwise, for a record at 1,000, a directory at 900 of
            // 120 bytes would end at 1,020, and the candidate is passed over.
            if (!in_zip64_records && offset + size > start + at) continue;
            eocd_offset = start + at;
            end = record(window.bytes().substr(at, eocd::size));
            found = true;
        }
        if (!found) inconsistent();
    }
    directory_location where{end.u16(eocd::entry_count), end.u32(eocd::directory_size),
                             end.u32(eocd::directory_offset)};
    const bool needs_zip64 = where.entry_count == records::zip64_marker_16 ||
                             where.size == records::zip64_marker_32 ||
                             where.offset == records::zip64_marker_32;
    // The locator stands directly before the end record. Where its signature is absent the plain
    // fields are kept, since a real value may happen to equal the marker.
    if (needs_zip64 && eocd_offset >= records::zip64_locator::size) {
        const record locator =
            file.read(eocd_offset - records::zip64_locator::size, records::zip64_locator::size);
        if (locator.u32(0) == records::zip64_locator::signature) {
            namespace z64 = records::zip64_end_of_directory;
            const record end64 =
                file.read(locator.u64(records::zip64_locator::record_offset), z64::size);
            if (end64.u32(0) != z64::signature) inconsistent();
            where = {end64.u64(z64::entry_count), end64.u64(z64::directory_size),
                     end64.u64(z64::directory_offset)};
        }
    }
    return where;
}

// The local header's offset from a zip64 extra field: the inflated size and the stored size
// come before it in the field when their 32-bit fields are all ones.
std::uint64_t zip64_local_offset(const record& directory, std::size_t header,
                                 std::size_t extra_start, std::size_t extra_length) {
    namespace central = records::central_header;
    // Each block is a two-byte id, a two-byte length and that many bytes of data. A block that
    // would run past the extra field ends the search, and a search without a result counts as
    // inconsistent.
    for (std::size_t i = 0; i + records::zip64_extra::header_size <= extra_length;) {
        const std::size_t id = directory.u16(extra_start + i);
        const std::size_t length = directory.u16(extra_start + i + 2);
        if (i + records::zip64_extra::header_size + length > extra_length) break;
        if (id == records::zip64_extra::id) {
            // A size is present in the block only if its 32-bit field holds the marker. With both
            // sizes present the offset starts at byte 16 and the block needs at least 24 bytes;
            // with neither it starts at 0 and needs 8.
            std::size_t at = 0;
            if (directory.u32(header + central::uncompressed_size) == records::zip64_marker_32) {
                at += 8;
            }
            if (directory.u32(header + central::compressed_size) == records::zip64_marker_32) {
                at += 8;
            }
            if (at + 8 > length) inconsistent();
            return directory.u64(extra_start + i + records::zip64_extra::header_size + at);
        }
        i += records::zip64_extra::header_size + length;
    }
    inconsistent();
}

}  // namespace

// Directory headers and entries are paired by position alone, so the entries must be in libzip's
// index order. The position advances by the lengths each header states, which is why those are
// checked before they are used.
void check_local_names(const source_file& file, zip_t* zip, const std::vector<zip_entry>& entries) {
    namespace central = records::central_header;
    namespace local = records::local_header;
    const range_reader reader(file);
    const directory_location where = find_directory(reader, zip);
    if (where.entry_count != entries.size()) inconsistent();
    const record directory = reader.read(where.offset, where.size);
    std::size_t pos = 0;
    for (const zip_entry& e : entries) {
        // pos never passes directory.size(), because the length check below comes before pos moves
        // on, so this subtraction cannot wrap.
        if (directory.size() - pos < central::size || directory.u32(pos) != central::signature) {
            inconsistent();
        }
        const std::size_t name_length = directory.u16(pos + central::name_length);
        const std::size_t extra_length = directory.u16(pos + central::extra_length);
        const std::size_t comment_length = directory.u16(pos + central::comment_length);
        // The fixed header is known to fit by now, so the left side cannot wrap; three 16-bit
        // lengths add up to at most 196,605, so neither can the right.
        if (directory.size() - pos - central::size < name_length + extra_length + comment_length) {
            inconsistent();
        }
        const std::size_t name_start = pos + central::size;
        // zip_package::open() builds e.name from a C string, which ends at the first zero byte, so
        // a stored name that contains one differs here and is refused.
        if (directory.bytes().compare(name_start, name_length, e.name) != 0) inconsistent();
        std::uint64_t local_offset = directory.u32(pos + central::local_header_offset);
        if (local_offset == records::zip64_marker_32) {
            local_offset =
                zip64_local_offset(directory, pos, name_start + name_length, extra_length);
        }
        pos = name_start + name_length + extra_length + comment_length;

        const record header = reader.read(local_offset, local::size);
        if (header.u32(0) != local::signature) {
            throw error("damaged package: the local header of " + e.name + " is missing");
        }
        // The header at local_offset was just read in full, so local_offset + local::size lies
        // within the file and cannot wrap.
        const record local_name =
            reader.read(local_offset + local::size, header.u16(local::name_length));
        if (local_name.bytes() != e.name) {
            throw error("damaged package: the local header of " + e.name + " names it " +
                        local_name.bytes());
        }
    }
}

}  // namespace quirelane::document
