/*
 * Serves libzip's read commands on an archive file from a few windows of it kept in memory.
 * Commands reach the state's handler through the callback of create_function_source; a read copies
 * from the window that covers the current position and fills one from the file when none does.
 * Opening and seeking only move the position, so bytes read before a close can still serve the
 * next open. Position, windows and use counter change without a lock, so one source must not be
 * driven from two threads at once.
 */
#include "document/package/input_file_source.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "document/package/function_source.h"

namespace quirelane::document {
namespace {

constexpr std::size_t read_ahead_bytes = 256 * 1024;
// Several windows stay read, so that copying the entries before the main part and those after
// it, part after part, reads each of them once.
constexpr std::size_t windows = 4;

class input_file : public function_source_state {
  public:
    explicit input_file(std::shared_ptr<const source_file> file) : file_(std::move(file)) {}

    zip_int64_t handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        switch (cmd) {
            case ZIP_SOURCE_OPEN:
                pos_ = 0;
                return 0;
            case ZIP_SOURCE_READ:
                return read(static_cast<char*>(data), len);
            case ZIP_SOURCE_CLOSE:
                return 0;
            case ZIP_SOURCE_SEEK: {
                // The offset is checked against the file's size, so a seek outside the file fails
                // here and leaves the position as it was.
                const zip_int64_t at =
                    zip_source_seek_compute_offset(pos_, file_->size(), data, len, error());
                if (at < 0) return -1;
                pos_ = static_cast<std::uint64_t>(at);
                return 0;
            }
            case ZIP_SOURCE_TELL:
                return static_cast<zip_int64_t>(pos_);
            case ZIP_SOURCE_STAT: {
                auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, error());
                if (!st) return -1;
                zip_stat_init(st);
                st->size = file_->size();
                st->mtime = file_->modified();
                st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
                return sizeof(*st);
            }
            case ZIP_SOURCE_SUPPORTS:
                return ZIP_SOURCE_SUPPORTS_SEEKABLE;
            default:
                return unsupported();
        }
    }

  private:
    zip_int64_t read(char* out, zip_uint64_t len) {
        zip_uint64_t done = 0;
        // One request may span windows: with a window over bytes 0 to 262143 and the position at
        // 262000, the first round copies at most 144 bytes and the next asks for a window at
        // 262144.
        while (done < len && pos_ < file_->size()) {
            const window* w = window_at(pos_);
            if (!w) return -1;
            // The file gave no bytes before its recorded size; stopping here returns a short count
            // instead of looping forever.
            if (w->bytes.empty()) break;
            const std::size_t offset = static_cast<std::size_t>(pos_ - w->start);
            const std::size_t n = static_cast<std::size_t>(
                std::min<zip_uint64_t>(len - done, w->bytes.size() - offset));
            std::memcpy(out + done, w->bytes.data() + offset, n);
            done += n;
            pos_ += n;
        }
        return static_cast<zip_int64_t>(done);
    }

    struct window {
        std::uint64_t start = 0;
        // Empty until filled and after a failed read, which keeps the lookup from matching a stale
        // start.
        std::vector<char> bytes;
        std::uint64_t last_used = 0;
    };

    // The window holding `at`, read in place of the one used longest ago when none does;
    // nullptr with the error set when the file cannot be read.
    const window* window_at(std::uint64_t at) {
        window* oldest = &windows_[0];
        for (window& w : windows_) {
            if (!w.bytes.empty() && at >= w.start && at < w.start + w.bytes.size()) {
                w.last_used = ++uses_;
                return &w;
            }
            // Unfilled windows still have a use of 0, so they are taken before a filled one is
            // given up.
            if (w.last_used < oldest->last_used) oldest = &w;
        }
        oldest->bytes.resize(read_ahead_bytes);
        const long n = file_->read_at(oldest->bytes.data(), oldest->bytes.size(), at);
        if (n < 0) {
            oldest->bytes.clear();
            zip_error_set(error(), ZIP_ER_READ, errno);
            return nullptr;
        }
        oldest->bytes.resize(static_cast<std::size_t>(n));
        oldest->start = at;
        oldest->last_used = ++uses_;
        return oldest;
    }

    std::shared_ptr<const source_file> file_;
    std::uint64_t pos_ = 0;
    std::array<window, windows> windows_;
    std::uint64_t uses_ = 0;
};

}  // namespace

zip_source_t* create_input_file_source(std::shared_ptr<const source_file> file,
                                       zip_error_t* error) {
    return create_function_source(std::make_unique<input_file>(std::move(file)), error);
}

}  // namespace quirelane::document
