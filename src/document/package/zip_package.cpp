#include "document/package/zip_package.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <unordered_set>

#include "document/error.h"
#include "document/limits.h"
#include "document/package/input_file_source.h"
#include "document/package/part_names.h"
#include "document/package/zip_directory_check.h"
#include "document/utf8_path.h"

namespace quirelane::document {
namespace {

std::string zip_error_text(int code) { return zip_error_owner(code).text(); }

// Rounds down to whole MiB, so a size just under 2 MiB reads as 1 MiB.
std::string mib_text(std::uint64_t bytes) { return std::to_string(bytes / limits::mib) + " MiB"; }

// Null for a method without a name here; open() then puts its number in the message.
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
void check_signature(const source_file& file) {
    std::array<unsigned char, 8> head{};
    const long got = file.read_at(reinterpret_cast<char*>(head.data()), head.size(), 0);
    if (got < 0) {
        throw error("cannot read '" + utf8_of(file.path()) + "': " + std::strerror(errno));
    }
    if (got == 0) throw error("not a .docx package: the file is empty");
    static constexpr std::array<unsigned char, 8> ole2 = {0xD0, 0xCF, 0x11, 0xE0,
                                                          0xA1, 0xB1, 0x1A, 0xE1};
    if (got == 8 && head == ole2) {
        throw error("password-protected or legacy Word document (OLE2 compound file)");
    }
}

}  // namespace

zip_ptr zip_package::open_handle(const std::shared_ptr<const source_file>& file) {
    zip_error_owner err;
    zip_source_ptr input(create_input_file_source(file, err.get()));
    zip_ptr zip;
    if (input) {
        zip.reset(zip_open_from_source(input.get(), ZIP_RDONLY, err.get()));
        // The archive owns the source once it is open; a failed open leaves it to us.
        if (zip) input.release();
    }
    if (zip) return zip;
    const int code = zip_error_code_zip(err.get());
    switch (code) {
        case ZIP_ER_NOZIP:
#ifdef ZIP_ER_TRUNCATED_ZIP
        // Newer libzip versions tell an archive cut short apart from other bytes.
        case ZIP_ER_TRUNCATED_ZIP:
#endif
            throw error("not a .docx package: not a zip archive");
        case ZIP_ER_MEMORY:
            throw std::bad_alloc();
        case ZIP_ER_INCONS:
            throw error("damaged package: the zip directory is inconsistent");
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_NOENT:
            throw error("cannot open '" + utf8_of(file->path()) + "': " + err.text());
        default:
            throw error("not a .docx package: " + zip_error_text(code));
    }
}

// The new reader shares the open file and copies the vetted entry list instead of checking it
// again. verified_ is not carried over, so its verify_all() counts only what this reader has read
// itself.
zip_package zip_package::another_reader() const {
    zip_package other;
    other.file_ = file_;
    other.zip_ = open_handle(file_);
    other.entries_ = entries_;
    // libzip has just read the directory anew; a different count means it is no longer the one the
    // copied entries describe.
    if (zip_get_num_entries(other.zip_.get(), 0) != static_cast<zip_int64_t>(entries_.size())) {
        throw error(changed_source_description);
    }
    return other;
}

zip_package zip_package::open(const std::filesystem::path& path) {
    zip_package pkg;
    pkg.file_ = std::make_shared<const source_file>(source_file::open(path));
    check_signature(*pkg.file_);

    pkg.zip_ = open_handle(pkg.file_);

    const zip_int64_t count = zip_get_num_entries(pkg.zip_.get(), 0);
    std::unordered_set<std::string> seen;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t zs;
        zip_stat_init(&zs);
        // The raw flag gives names as their stored bytes, which check_local_names() needs in order
        // to compare them with the bytes in the file.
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

        // Names are folded as in find(), so two spellings that find() would take for the same part
        // count as duplicates.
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
        // Dividing the size avoids a product that could overflow. Were the ratio limit 100, an
        // entry of 1,000 stored bytes could declare up to 100,099; 100,100 divides to 1,001 and is
        // refused. Entries up to the exempt size skip the test.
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
        // total never exceeds the limit after this, which keeps the subtraction in the check above
        // from going below zero.
        total += e.size;
        pkg.entries_.push_back(std::move(e));
    }
    // Needs the finished list, since it compares the count first and then pairs entries with
    // directory headers by position.
    check_local_names(*pkg.file_, pkg.zip_.get(), pkg.entries_);
    return pkg;
}

// The result points into entries_, so it is valid only as long as that list is; null when no name
// matches.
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

// Why an entry could not be read: the system's reason or a lack of memory where that is the
// cause, else the damage libzip found.
void zip_package::throw_read_failure(const zip_entry& entry, const zip_error_t* err) const {
    const int code = zip_error_code_zip(err);
    if (code == ZIP_ER_MEMORY) throw std::bad_alloc();
    if (code == ZIP_ER_CRC) throw error("damaged package: CRC error in " + entry.name);
    if (zip_error_system_type(err) == ZIP_ET_SYS && zip_error_code_system(err) != 0 &&
        (code == ZIP_ER_READ || code == ZIP_ER_SEEK || code == ZIP_ER_OPEN)) {
        throw error("cannot read '" + utf8_of(path()) +
                    "': " + std::strerror(zip_error_code_system(err)));
    }
    zip_error_owner copy;
    zip_error_set(copy.get(), code, zip_error_code_system(err));
    throw error("damaged package: cannot read " + entry.name + ": " + copy.text());
}

// The sink receives pieces of up to 64 KiB before the entry as a whole is known to be good. When
// this throws, whatever the sink has taken must be thrown away.
template <typename Sink>
std::uint64_t zip_package::inflate(const zip_entry& entry, std::uint64_t limit, Sink&& sink) const {
    zip_file_ptr file(zip_fopen_index(zip_.get(), entry.index, 0));
    if (!file) throw_read_failure(entry, zip_get_error(zip_.get()));
    std::array<char, 64 * 1024> chunk;
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), chunk.data(), chunk.size());
        if (n < 0) throw_read_failure(entry, zip_file_get_error(file.get()));
        // Reading on until 0 matters even when the declared size has been reached: libzip compares
        // the CRC at the end of the data and reports a mismatch as a failed read.
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        // Both checks come before the sink is called, so it gets no bytes past the declared size
        // or the limit.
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
    // Checked here as well as in read_in_pieces(), because reserve() below would otherwise
    // allocate whatever size the entry declares.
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
    // Reached only when inflate() did not throw, so a damaged or cut-off entry is not marked as
    // verified.
    verified_.insert(entry.index);
}

void zip_package::verify_all(const stop_request& stop) const {
    for (const auto& e : entries_) {
        if (verified_.contains(e.index)) continue;
        inflate(e, limits::max_package_inflated_bytes, [&stop](const char*, std::size_t) {
            // Asked once for each inflated piece, so even a large entry can be interrupted. The
            // entry being read stays out of verified_ while finished ones remain in it, so a later
            // call starts again with this one.
            if (stop && stop()) throw stopped{};
        });
        verified_.insert(e.index);
    }
}

}  // namespace quirelane::document
