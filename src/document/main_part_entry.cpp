#include "document/main_part_entry.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

namespace quirelane::document {
namespace {

// The size a streamed part reports before its bytes are known. libzip before 1.10 takes it only
// to choose the local header's form (no Zip64 record below 4 GiB) and writes the real sizes
// once the entry is complete; a main part is far below that bound. From 1.10 on, libzip checks
// the bytes read against a size given ("Unexpected length of data"), so none is given there:
// the main part's local header then holds a Zip64 record with its real sizes.
constexpr bool libzip_takes_a_size_before_known =
    LIBZIP_VERSION_MAJOR == 1 && LIBZIP_VERSION_MINOR < 10;
constexpr zip_uint64_t size_before_known = 1;

struct compressor_deleter {
    void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};

// One compressor per writing thread and level, made once.
libdeflate_compressor* compressor_for(int level) {
    thread_local std::unique_ptr<libdeflate_compressor, compressor_deleter> compressor;
    thread_local int compressor_level = -1;
    if (!compressor || compressor_level != level) {
        compressor.reset(libdeflate_alloc_compressor(level));
        compressor_level = level;
    }
    return compressor.get();
}

}  // namespace

main_part_entry::main_part_entry(const piece_source& pieces, std::exception_ptr& failure, int level,
                                 std::size_t one_call_bytes)
    : pieces_(pieces), failure_(failure), level_(level), one_call_bytes_(one_call_bytes) {}

zip_int64_t main_part_entry::handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_READ:
            return read(static_cast<char*>(data), len);
        case ZIP_SOURCE_STAT:
            return stat(data, len);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return unsupported();
    }
}

zip_int64_t main_part_entry::fail() {
    failure_ = std::current_exception();
    zip_error_set(error(), ZIP_ER_READ, 0);
    return -1;
}

bool main_part_entry::gather() {
    if (gathered_) return true;
    gathered_ = true;
    while (held_.size() <= one_call_bytes_) {
        std::string_view piece;
        if (!pieces_(piece)) {
            ended_ = true;
            break;
        }
        held_.append(piece);
    }
    if (!ended_) return true;
    // The whole part: deflated in one call.
    libdeflate_compressor* compressor = compressor_for(level_);
    if (!compressor) throw std::bad_alloc();
    std::string deflated(libdeflate_deflate_compress_bound(compressor, held_.size()), '\0');
    const std::size_t n = libdeflate_deflate_compress(compressor, held_.data(), held_.size(),
                                                      deflated.data(), deflated.size());
    if (n == 0) throw std::bad_alloc();
    deflated.resize(n);
    size_ = held_.size();
    crc_ = libdeflate_crc32(0, held_.data(), held_.size());
    held_ = std::move(deflated);
    deflated_ = true;
    return true;
}

zip_int64_t main_part_entry::stat(void* data, zip_uint64_t len) {
    auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, error());
    if (!st) return -1;
    try {
        gather();
    } catch (...) {
        return fail();
    }
    zip_stat_init(st);
    st->encryption_method = ZIP_EM_NONE;
    st->mtime = time(nullptr);
    st->valid |= ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD;
    if (deflated_) {
        st->comp_method = ZIP_CM_DEFLATE;
        st->size = size_;
        st->comp_size = held_.size();
        st->crc = crc_;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
    } else {
        st->comp_method = ZIP_CM_STORE;
        if constexpr (libzip_takes_a_size_before_known) {
            st->size = size_before_known;
            st->valid |= ZIP_STAT_SIZE;
        }
    }
    return sizeof(*st);
}

zip_int64_t main_part_entry::read(char* out, zip_uint64_t len) {
    zip_uint64_t done = 0;
    try {
        gather();
        // What was gathered (or deflated) first, then the pieces still to come.
        const std::size_t held = std::min<std::size_t>(len, held_.size() - held_at_);
        std::memcpy(out, held_.data() + held_at_, held);
        held_at_ += held;
        done = held;
        if (held_at_ == held_.size() && !held_.empty()) {
            std::string().swap(held_);
            held_at_ = 0;
        }
        while (done < len && !deflated_) {
            if (at_ == piece_.size()) {
                if (ended_ || !pieces_(piece_)) {
                    ended_ = true;
                    break;
                }
                at_ = 0;
                continue;
            }
            const std::size_t n = std::min<std::size_t>(len - done, piece_.size() - at_);
            std::memcpy(out + done, piece_.data() + at_, n);
            done += n;
            at_ += n;
        }
    } catch (...) {
        return fail();
    }
    return static_cast<zip_int64_t>(done);
}

}  // namespace quirelane::document
