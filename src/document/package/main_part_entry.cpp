#include "document/package/main_part_entry.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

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

using compressor_ptr = std::unique_ptr<libdeflate_compressor, compressor_deleter>;

// Compressors made once and lent to whichever writing thread deflates a part next, a few at a
// time (one per writer). Not one per thread: a thread_local owner with a destructor is freed
// after its thread's storage at thread exit under mingw-w64, and crashes there.
class compressor_pool {
  public:
    compressor_ptr take(int level) {
        {
            const std::lock_guard lock(mutex_);
            const auto kept = std::find_if(free_.begin(), free_.end(),
                                           [level](const auto& f) { return f.first == level; });
            if (kept != free_.end()) {
                compressor_ptr compressor = std::move(kept->second);
                free_.erase(kept);
                return compressor;
            }
        }
        return compressor_ptr(libdeflate_alloc_compressor(level));
    }

    void give_back(int level, compressor_ptr compressor) {
        const std::lock_guard lock(mutex_);
        free_.emplace_back(level, std::move(compressor));
    }

  private:
    std::mutex mutex_;
    std::vector<std::pair<int, compressor_ptr>> free_;
};

compressor_pool& compressors() {
    static compressor_pool pool;
    return pool;
}

}  // namespace

main_part_entry::main_part_entry(const piece_source& pieces, std::exception_ptr& failure,
                                 const main_part_deflation& deflation)
    : pieces_(pieces), failure_(failure), deflation_(deflation) {}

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

void main_part_entry::gather() {
    if (gathered_) return;
    gathered_ = true;
    std::string bytes;
    bool ended = false;
    while (bytes.size() <= deflation_.one_call_bytes) {
        std::string_view piece;
        if (!pieces_(piece)) {
            ended = true;
            break;
        }
        bytes.append(piece);
    }
    if (!ended) {
        // Too large for one call: deflated in blocks as libzip reads it.
        blocks_ = std::make_unique<block_deflater>(deflation_.level, deflation_.block_bytes,
                                                   deflation_.helpers);
        gathered_bytes_ = std::move(bytes);
        return;
    }
    // The whole part: deflated in one call.
    compressor_ptr compressor = compressors().take(deflation_.level);
    if (!compressor) throw std::bad_alloc();
    std::string deflated(libdeflate_deflate_compress_bound(compressor.get(), bytes.size()), '\0');
    const std::size_t n = libdeflate_deflate_compress(compressor.get(), bytes.data(), bytes.size(),
                                                      deflated.data(), deflated.size());
    compressors().give_back(deflation_.level, std::move(compressor));
    if (n == 0) throw std::bad_alloc();
    deflated.resize(n);
    size_ = bytes.size();
    crc_ = libdeflate_crc32(0, bytes.data(), bytes.size());
    held_ = std::move(deflated);
    deflated_size_ = held_.size();
    complete_ = true;
}

void main_part_entry::deflate_more() {
    if (!gathered_bytes_.empty()) {
        blocks_->add(gathered_bytes_, held_);
        std::string().swap(gathered_bytes_);
    } else if (std::string_view piece; pieces_(piece)) {
        blocks_->add(piece, held_);
    } else {
        blocks_->finish(held_);
        size_ = blocks_->size();
        crc_ = blocks_->crc();
        blocks_.reset();
        complete_ = true;
    }
    deflated_size_ += held_.size();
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
    st->comp_method = ZIP_CM_DEFLATE;
    st->valid |= ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD;
    if (complete_) {
        st->size = size_;
        st->comp_size = deflated_size_;
        st->crc = crc_;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
    } else if constexpr (libzip_takes_a_size_before_known) {
        st->size = size_before_known;
        st->valid |= ZIP_STAT_SIZE;
    }
    return sizeof(*st);
}

zip_int64_t main_part_entry::read(char* out, zip_uint64_t len) {
    zip_uint64_t done = 0;
    try {
        gather();
        while (done < len) {
            if (held_at_ == held_.size()) {
                held_at_ = 0;
                if (complete_) {
                    std::string().swap(held_);
                    break;
                }
                held_.clear();
                deflate_more();
                continue;
            }
            const std::size_t n = std::min<std::size_t>(len - done, held_.size() - held_at_);
            std::memcpy(out + done, held_.data() + held_at_, n);
            held_at_ += n;
            done += n;
        }
    } catch (...) {
        return fail();
    }
    return static_cast<zip_int64_t>(done);
}

}  // namespace quirelane::document
