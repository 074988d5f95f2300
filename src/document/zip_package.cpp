/*
 * Opens a .docx as a zip archive and vets it before handing out entries. Opening tests the kind of
 * file and its first bytes, lets libzip parse the directory, checks each entry's name, encryption,
 * method and declared sizes, then rereads the raw file to compare the two sets of names. Data is
 * inflated later, on request: whole reads are built on piecewise ones, and both end in one loop
 * that holds the data to its declared size and to libzip's CRC check. Entries that got through
 * that loop are remembered in verified_, so a final check of the whole package inflates only the
 * rest.
 */
#include "document/zip_package.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <unordered_set>

#include "document/error.h"
#include "document/input_file_source.h"
#include "document/limits.h"
#include "document/part_names.h"

namespace quirelane::document {
namespace {

std::string zip_error_text(int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    // Copied before zip_error_fini, which frees text that libzip may have built inside err.
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return text;
}

// Rounds down: one byte short of 2 * limits::mib reads as "1 MiB".
std::string mib_text(std::uint64_t bytes) { return std::to_string(bytes / limits::mib) + " MiB"; }

// Returns nullptr for a method without a name here; the caller then prints its number.
const char* compression_name(std::int32_t method) {
    switch (method) {
        case ZIP_CM_SHRINK:
            return "shrink";
        case ZIP_CM_IMPLODE:
            return "implode";
        case ZIP_CM_DEFLATE64:
            return "deflate64";
        case ZIP_CM_BZIP2:
            return "bzip2";
        case ZIP_CM_LZMA:
            return "LZMA";
        case ZIP_CM_XZ:
            return "XZ";
        case 93:
            return "Zstandard";
        case ZIP_CM_PPMD:
            return "PPMd";
        default:
            return nullptr;
    }
}

// Looks at the first bytes, since libzip only says "not a zip archive" for a compound file.
void check_signature(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw error("cannot open '" + path.string() + "': " + std::strerror(errno));
    }
    std::array<unsigned char, 8> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    // A file shorter than 8 bytes fails the stream but still has its bytes counted, so only a
    // truly empty one is refused here. The other short ones go on to libzip.
    const auto got = in.gcount();
    if (got == 0) {
        throw error("not a .docx package: the file is empty");
    }
    static constexpr std::array<unsigned char, 8> ole2 = {0xD0, 0xCF, 0x11, 0xE0,
                                                          0xA1, 0xB1, 0x1A, 0xE1};
    if (got == 8 && head == ole2) {
        throw error("password-protected or legacy Word document (OLE2 compound file)");
    }
}

// Reads a little-endian number whatever the host's byte order or the pointer's alignment, starting
// from the highest byte. The bytes 50 4B 03 04 give 0x04, 0x0403, 0x04034B, then 0x04034B50, the
// local header signature. `bytes` may be at most 8.
std::uint64_t le(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Gives the same message as libzip's ZIP_ER_INCONS in open(), so the user sees one wording
// whichever side finds the damage.
[[noreturn]] void inconsistent() {
    throw error("damaged package: the zip directory is inconsistent");
}

// Reads byte ranges of the package file; a range past its end is a damaged package.
class range_reader {
  public:
    explicit range_reader(const std::filesystem::path& path) : in_(path, std::ios::binary) {
        std::error_code ec;
        // The error_code overload keeps a failure from surfacing as a filesystem_error.
        size_ = std::filesystem::file_size(path, ec);
        if (ec || !in_) inconsistent();
    }
    std::uint64_t size() const { return size_; }
    std::string read(std::uint64_t offset, std::uint64_t length) {
        // Compared by subtraction, since offset + length could wrap: with size 200, offset 100 and
        // length 2^64 - 1 the sum would be 99 and pass. It also bounds the allocation below by the
        // file's size.
        if (offset > size_ || length > size_ - offset) inconsistent();
        std::string bytes(static_cast<std::size_t>(length), '\0');
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(bytes.data(), static_cast<std::streamsize>(length));
        if (!in_) inconsistent();
        return bytes;
    }

  private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// The unsigned view matters to le(): a plain char of 0x80 or more could be sign-extended and spoil
// the higher bytes. The pointer lasts only as long as the string is left unchanged.
const unsigned char* bytes_of(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// libzip takes entry names from the central directory and does not compare them with the local
// headers, which other readers use. A package whose two sets of names differ means different
// things to different tools: walk the central directory as libzip read it (same entries in the
// same order) and compare each entry's name with its local header's.
void check_local_names(const std::filesystem::path& path, zip_t* zip,
                       const std::vector<zip_entry>& entries) {
    range_reader file(path);
    zip_int32_t comment_length = 0;
    zip_get_archive_comment(zip, &comment_length, ZIP_FL_ENC_RAW);
    constexpr std::uint64_t eocd_size = 22;
    // The archive comment follows the 22 fixed bytes of the end record. In a file of 1000 bytes
    // with a 10-byte comment the tail is 32, so the record should start at 968.
    const std::uint64_t tail = eocd_size + static_cast<std::uint64_t>(std::max(comment_length, 0));
    if (file.size() < tail) inconsistent();
    // The end record is normally last; when bytes follow it, look for the record libzip took:
    // the last one before them that holds the same comment length.
    std::uint64_t eocd_offset = file.size() - tail;
    std::string eocd = file.read(eocd_offset, eocd_size);
    if (le(bytes_of(eocd), 4) != 0x06054b50) {
        constexpr std::uint64_t search = 64 * 1024 + eocd_size;
        const std::uint64_t start = eocd_offset > search ? eocd_offset - search : 0;
        const std::string window = file.read(start, eocd_offset - start);
        bool found = false;
        // Goes backwards from the window's end, so the match nearest to it wins.
        for (std::size_t at = window.size(); at-- > 0 && !found;) {
            // The size test comes first because the comment length is read from bytes 20 and 21 of
            // the candidate.
            if (window.size() - at >= eocd_size && le(bytes_of(window) + at, 4) == 0x06054b50 &&
                le(bytes_of(window) + at + 20, 2) == static_cast<std::uint64_t>(comment_length)) {
                eocd_offset = start + at;
                eocd = window.substr(at, eocd_size);
                found = true;
            }
        }
        if (!found) inconsistent();
    }
    std::uint64_t count = le(bytes_of(eocd) + 10, 2);
    std::uint64_t directory_size = le(bytes_of(eocd) + 12, 4);
    std::uint64_t directory_offset = le(bytes_of(eocd) + 16, 4);
    // All ones in a field means that the real value is in the Zip64 record. Its locator sits in
    // the 20 bytes just before the end record and holds the record's offset at byte 8. Without a
    // locator the values stand as they are, as for a plain archive of exactly 65535 entries.
    if ((count == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) &&
        eocd_offset >= 20) {
        const std::string locator = file.read(eocd_offset - 20, 20);
        if (le(bytes_of(locator), 4) == 0x07064b50) {
            const std::string record = file.read(le(bytes_of(locator) + 8, 8), 56);
            if (le(bytes_of(record), 4) != 0x06064b50) inconsistent();
            count = le(bytes_of(record) + 32, 8);
            directory_size = le(bytes_of(record) + 40, 8);
            directory_offset = le(bytes_of(record) + 48, 8);
        }
    }
    // The walk below pairs headers with entries by position, so the counts must agree first.
    if (count != entries.size()) inconsistent();
    const std::string directory = file.read(directory_offset, directory_size);
    const unsigned char* const d = bytes_of(directory);
    std::size_t pos = 0;
    for (const zip_entry& e : entries) {
        // pos never passes directory.size(), because the whole header is checked before pos moves
        // on; that keeps these subtractions from wrapping. 46 is the fixed part of a central
        // header.
        if (directory.size() - pos < 46 || le(d + pos, 4) != 0x02014b50) inconsistent();
        const std::size_t name_length = le(d + pos + 28, 2);
        const std::size_t extra_length = le(d + pos + 30, 2);
        const std::size_t comment = le(d + pos + 32, 2);
        // Also covers the extra field, which is read through a raw pointer below.
        if (directory.size() - pos - 46 < name_length + extra_length + comment) inconsistent();
        const std::string name = directory.substr(pos + 46, name_length);
        if (name != e.name) inconsistent();
        std::uint64_t local_offset = le(d + pos + 42, 4);
        if (local_offset == 0xFFFFFFFF) {
            // Zip64 extra field: the inflated size, stored size and offset, each present only
            // when its 32-bit field is all ones.
            bool found = false;
            const unsigned char* x = d + pos + 46 + name_length;
            for (std::size_t i = 0; i + 4 <= extra_length && !found;) {
                const std::size_t id = le(x + i, 2), length = le(x + i + 2, 2);
                // A field that overruns the extra data ends the search, and a search that finds no
                // offset is refused.
                if (i + 4 + length > extra_length) break;
                if (id == 0x0001) {
                    std::size_t at = 0;
                    // If only the inflated size is all ones, at is 8: the offset is in bytes 8 to
                    // 15 of the field, which must then be at least 16 bytes long.
                    if (le(d + pos + 24, 4) == 0xFFFFFFFF) at += 8;
                    if (le(d + pos + 20, 4) == 0xFFFFFFFF) at += 8;
                    if (at + 8 > length) inconsistent();
                    local_offset = le(x + i + 4 + at, 8);
                    found = true;
                }
                i += 4 + length;
            }
            if (!found) inconsistent();
        }
        // For "[Content_Types].xml" with no extra field or comment, the next header is 46 + 19 =
        // 65 bytes on.
        pos += 46 + name_length + extra_length + comment;

        const std::string local = file.read(local_offset, 30);
        if (le(bytes_of(local), 4) != 0x04034b50) {
            throw error("damaged package: the local header of " + e.name + " is missing");
        }
        // The read above succeeded, so local_offset + 30 is within the file and cannot wrap. The
        // length comes from the local header itself, so a name that is merely longer or shorter
        // also shows as different.
        const std::string local_name = file.read(local_offset + 30, le(bytes_of(local) + 26, 2));
        if (local_name != e.name) {
            throw error("damaged package: the local header of " + e.name + " names it " +
                        local_name);
        }
    }
}

}  // namespace

zip_package zip_package::open(const std::filesystem::path& path) {
    zip_package pkg;
    pkg.path_ = path;
    // Before anything reads the file: a folder reads as empty, and a pipe would block.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw error("cannot open '" + path.string() + "': " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        throw error("cannot open '" + path.string() + "': not a regular file");
    }
    // Device and inode identify the file even when it is reached by another path.
    pkg.identity_ = {st.st_dev, st.st_ino};
    check_signature(path);

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* file = create_input_file_source(path, &err);
    if (file) {
        pkg.zip_.reset(zip_open_from_source(file, ZIP_RDONLY, &err));
        // libzip takes over the source only when the open succeeds; after a failure it is still
        // ours to free.
        if (!pkg.zip_) zip_source_free(file);
    }
    // Taken before zip_error_fini, as the switch below still needs it.
    const int code = zip_error_code_zip(&err);
    zip_error_fini(&err);
    if (!pkg.zip_) {
        switch (code) {
            case ZIP_ER_NOZIP:
                throw error("not a .docx package: not a zip archive");
            case ZIP_ER_INCONS:
                throw error("damaged package: the zip directory is inconsistent");
            case ZIP_ER_OPEN:
            case ZIP_ER_READ:
            case ZIP_ER_NOENT:
                throw error("cannot open '" + path.string() + "': " + zip_error_text(code));
            default:
                throw error("not a .docx package: " + zip_error_text(code));
        }
    }

    const zip_int64_t count = zip_get_num_entries(pkg.zip_.get(), 0);
    std::unordered_set<std::string> seen;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t zs;
        zip_stat_init(&zs);
        // The raw flag keeps libzip from converting names, which check_local_names compares byte
        // for byte.
        if (zip_stat_index(pkg.zip_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &zs) !=
            0) {
            throw error("damaged package: " + std::string(zip_strerror(pkg.zip_.get())));
        }
        zip_entry e;
        e.index = static_cast<zip_uint64_t>(i);
        e.name = zs.name ? zs.name : "";
        e.size = zs.size;
        e.compressed_size = zs.comp_size;
        e.compression_method = zs.comp_method;

        // Compared in folded form because find() looks names up that way and could reach only the
        // first of two that fold alike.
        if (!seen.insert(fold_part_name(e.name)).second) {
            throw error("damaged package: duplicate entry name " + e.name);
        }
        if (zs.encryption_method != ZIP_EM_NONE) {
            throw error("password-protected document: " + e.name + " is encrypted");
        }
        if (e.compression_method != ZIP_CM_STORE && e.compression_method != ZIP_CM_DEFLATE) {
            const char* name = compression_name(e.compression_method);
            throw error(std::string("unsupported compression (") +
                        (name ? name : "method " + std::to_string(e.compression_method)) + ") in " +
                        e.name);
        }
        // Dividing avoids the overflow a multiplication could cause, and rounds in the entry's
        // favour: were the ratio limit 100, 1099 bytes from 10 would pass and 1100 would not.
        if (e.size > limits::ratio_exempt_bytes &&
            e.size / limits::max_compression_ratio > e.compressed_size) {
            throw error("refused as a zip bomb: " + e.name + " declares " + mib_text(e.size) +
                        " inflated from " + std::to_string(e.compressed_size) + " bytes");
        }
        // Compared before adding, so that no declared size can wrap the sum around.
        if (e.size > limits::max_package_inflated_bytes - total) {
            throw error("refused as a zip bomb: the entries inflate past " +
                        mib_text(limits::max_package_inflated_bytes));
        }
        // total never exceeds the package limit, so the subtraction above cannot wrap.
        total += e.size;
        pkg.entries_.push_back(std::move(e));
    }
    // Needs the complete list, in libzip's index order.
    check_local_names(path, pkg.zip_.get(), pkg.entries_);
    return pkg;
}

// The result points into entries_, and is nullptr when no name matches. At most one can, since
// open() refuses duplicates.
const zip_entry* zip_package::find(std::string_view name) const {
    const std::string wanted = fold_part_name(name);
    for (const auto& e : entries_) {
        if (fold_part_name(e.name) == wanted) return &e;
    }
    return nullptr;
}

namespace {

// An entry that declares more than `limit` bytes is refused before any of it is inflated.
void refuse_past_limit(const zip_entry& entry, std::uint64_t limit) {
    if (entry.size > limit) {
        throw error("document too large: " + entry.name + " inflates past " + mib_text(limit));
    }
}

}  // namespace

// The sink gets data before the CRC and the final size are known, so a caller must discard what it
// received if this throws.
template <typename Sink>
std::uint64_t zip_package::inflate(const zip_entry& entry, std::uint64_t limit, Sink&& sink) const {
    zip_file_ptr file(zip_fopen_index(zip_.get(), entry.index, 0));
    if (!file) {
        throw error("damaged package: cannot read " + entry.name + ": " + zip_strerror(zip_.get()));
    }
    std::array<char, 64 * 1024> chunk;
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), chunk.data(), chunk.size());
        if (n < 0) {
            const zip_error_t* err = zip_file_get_error(file.get());
            if (zip_error_code_zip(err) == ZIP_ER_CRC) {
                throw error("damaged package: CRC error in " + entry.name);
            }
            throw error("damaged package: cannot read " + entry.name + ": " +
                        zip_file_strerror(file.get()));
        }
        // The loop runs to the end of the data instead of stopping at entry.size, because libzip
        // compares the CRC only there.
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        // Checked before the sink is called, so it never receives more than the declared size.
        if (total > entry.size) {
            throw error("damaged package: " + entry.name + " inflates past its declared size");
        }
        if (total > limit) {
            throw error("document too large: " + entry.name + " inflates past " + mib_text(limit));
        }
        sink(chunk.data(), static_cast<std::size_t>(n));
    }
    if (total != entry.size) {
        throw error("damaged package: " + entry.name + " is shorter than its declared size");
    }
    return total;
}

std::string zip_package::read(const zip_entry& entry, std::uint64_t limit) const {
    // Must come before reserve(), which allocates the full declared size.
    refuse_past_limit(entry, limit);
    std::string bytes;
    bytes.reserve(entry.size);
    read_in_pieces(entry, limit, [&](const char* p, std::size_t n) { bytes.append(p, n); });
    return bytes;
}

void zip_package::read_in_pieces(const zip_entry& entry, std::uint64_t limit,
                                 const std::function<void(const char*, std::size_t)>& sink) const {
    refuse_past_limit(entry, limit);
    inflate(entry, limit, sink);
    // Reached only if nothing threw, the sink included, so a partly read entry stays unverified.
    // verified_ changes even though the method is const.
    verified_.insert(entry.index);
}

void zip_package::verify_all() const {
    for (const auto& e : entries_) {
        if (verified_.contains(e.index)) continue;
        // The bytes are dropped; only the checks count. The limit refuses no entry here, as open()
        // already held the sum of all sizes to it.
        inflate(e, limits::max_package_inflated_bytes, [](const char*, std::size_t) {});
        verified_.insert(e.index);
    }
}

}  // namespace quirelane::document
