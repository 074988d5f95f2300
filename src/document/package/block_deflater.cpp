/*
 * Cuts incoming bytes into blocks, deflates them on several threads and joins the results in
 * stream order. Bytes gather on the calling thread until a block is full; submit queues it with
 * the window before it, a helper or the calling thread claims the oldest waiting one, and settle
 * moves finished blocks from the front of the queue to the output. The mutex guards the queue and
 * the block states, while a claimed block's contents belong to the thread deflating it. Calls to
 * add come first, then one finish.
 */
#include "document/package/block_deflater.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

#include "document/c_handles.h"
#include "document/error.h"

namespace quirelane::document {

struct block_deflater::block {
    enum class state { waiting, deflating, done };
    std::string input;   // freed once deflated
    std::string window;  // the bytes before the block, up to window_bytes
    bool last = false;
    state at = state::waiting;
    std::size_t size = 0;  // of the input
    std::uint32_t crc = 0;
    std::string output;
    std::exception_ptr failure;
};

// One zlib stream, made once and reset for each block it deflates.
class block_deflater::deflater {
  public:
    explicit deflater(int level) : stream_(level) {}

    void deflate(block& b) {
        z_stream* z = stream_.get();
        // The reset forgets the previous block but keeps the level. The dictionary must be set
        // after it and before input is deflated.
        if (deflateReset(z) != Z_OK) throw error("zlib cannot reset its stream");
        if (!b.window.empty() &&
            deflateSetDictionary(z, reinterpret_cast<const Bytef*>(b.window.data()),
                                 static_cast<uInt>(b.window.size())) != Z_OK) {
            throw error("zlib cannot take the bytes before a block");
        }
        z->next_in = reinterpret_cast<Bytef*>(b.input.data());
        z->avail_in = static_cast<uInt>(b.input.size());
        // The bound holds for a finished stream; a sync flush adds a few bytes to it.
        b.output.resize(deflateBound(z, static_cast<uLong>(b.input.size())) + 16);
        const int flush = b.last ? Z_FINISH : Z_SYNC_FLUSH;
        std::size_t made = 0;
        for (;;) {
            if (made == b.output.size()) b.output.resize(2 * b.output.size());
            z->next_out = reinterpret_cast<Bytef*>(b.output.data() + made);
            z->avail_out = static_cast<uInt>(b.output.size() - made);
            const int rc = ::deflate(z, flush);
            made = b.output.size() - z->avail_out;
            if (rc == Z_STREAM_END) break;
            if (rc != Z_OK && !(rc == Z_BUF_ERROR && z->avail_out == 0)) {
                throw error("zlib cannot deflate a block");
            }
            // A sync flush is complete when zlib leaves room unused.
            if (!b.last && z->avail_out != 0) break;
        }
        b.output.resize(made);
        b.size = b.input.size();
        b.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, b.input.data(), b.input.size()));
        // Swapping with an empty string gives the memory back, so a finished block waiting for its
        // turn keeps little more than its output.
        std::string().swap(b.input);
        std::string().swap(b.window);
    }

  private:
    raw_deflate_stream stream_;
};

block_deflater::block_deflater(int level, std::size_t block_bytes, std::size_t helpers)
    : block_bytes_(std::max<std::size_t>(block_bytes, 1)),
      max_blocks_(2 * (helpers + 1)),
      own_(std::make_unique<deflater>(level)) {
    gathered_.reserve(block_bytes_);
    std::vector<std::unique_ptr<deflater>> theirs;
    // The streams are made before the first thread starts, so a failure here leaves no thread to
    // join.
    for (std::size_t i = 0; i < helpers; ++i) theirs.push_back(std::make_unique<deflater>(level));
    try {
        for (auto& d : theirs) {
            helpers_.emplace_back(
                [this, d = std::shared_ptr<deflater>(std::move(d))] { help(*d); });
        }
    } catch (const std::system_error& e) {
        // The destructor does not run when a constructor throws, and destroying a joinable
        // std::thread would terminate the program.
        close();
        throw error(std::string("cannot start a thread: ") + std::strerror(e.code().value()));
    }
}

block_deflater::~block_deflater() { close(); }

void block_deflater::close() noexcept {
    {
        // Set under the lock, so a helper between checking its condition and going to sleep cannot
        // miss the wake-up.
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    work_waiting_.notify_all();
    for (auto& t : helpers_) {
        if (t.joinable()) t.join();
    }
    helpers_.clear();
}

// Example: with blocks of 4 bytes, a first call with 10 bytes submits two blocks and keeps 2
// bytes; one with 8 submits one block and keeps a full one, which finish can still mark as the
// last.
void block_deflater::add(std::string_view bytes, std::string& out) {
    size_ += bytes.size();
    while (!bytes.empty()) {
        // A full block is handed over once more bytes follow it: only the last ends the stream.
        if (gathered_.size() == block_bytes_) {
            submit(false);
            // Holds the caller back: with 3 helpers the limit is 8, so a ninth block makes it
            // deflate or wait until 8 are left.
            settle(out, max_blocks_);
        }
        const std::size_t n = std::min(bytes.size(), block_bytes_ - gathered_.size());
        gathered_.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
    // With no limit to reach, this only collects what is already done at the front, without
    // waiting for the rest.
    settle(out, std::numeric_limits<std::size_t>::max());
}

void block_deflater::finish(std::string& out) {
    if (finished_) return;
    finished_ = true;
    // Submitted even when no bytes were added, since an empty stream needs a final block too.
    submit(true);
    settle(out, 0);
}

void block_deflater::submit(bool last) {
    auto b = std::make_unique<block>();
    b->last = last;
    b->window = window_;
    // Short blocks build the window up: with blocks of 20,000 bytes the second is primed with
    // 20,000, and the third with the last 32,768 of 40,000.
    if (gathered_.size() >= window_bytes) {
        window_.assign(gathered_, gathered_.size() - window_bytes, window_bytes);
    } else {
        window_ += gathered_;
        if (window_.size() > window_bytes) window_.erase(0, window_.size() - window_bytes);
    }
    b->input = std::move(gathered_);
    gathered_ = std::string();
    if (!last) gathered_.reserve(block_bytes_);
    {
        const std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(b));
    }
    work_waiting_.notify_one();
}

// The pointer stays good once the lock is released, because the queue owns its blocks by pointer
// and settle removes only those that are done.
block_deflater::block* block_deflater::first_waiting() {
    const auto it = std::find_if(blocks_.begin(), blocks_.end(),
                                 [](const auto& b) { return b->at == block::state::waiting; });
    return it == blocks_.end() ? nullptr : it->get();
}

void block_deflater::deflate(std::unique_lock<std::mutex>& lock, block& b, deflater& with) {
    b.at = block::state::deflating;
    lock.unlock();
    try {
        with.deflate(b);
    } catch (...) {
        b.failure = std::current_exception();
    }
    lock.lock();
    // Marked done after a failure too, or settle would wait for this block for ever.
    b.at = block::state::done;
    block_done_.notify_all();
}

void block_deflater::settle(std::string& out, std::size_t most) {
    std::vector<std::unique_ptr<block>> taken;
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!blocks_.empty() && blocks_.front()->at == block::state::done) {
                taken.push_back(std::move(blocks_.front()));
                blocks_.pop_front();
            }
            if (blocks_.size() <= most) break;
            // Rather than wait, this thread deflates a block too.
            if (block* b = first_waiting()) {
                deflate(lock, *b, *own_);
            } else {
                // Reached when the front block is being deflated by a helper and none is left to
                // claim, so a notification is still to come.
                block_done_.wait(lock);
            }
        }
    }
    // Appending happens outside the lock, so the helpers are not held up. Blocks before a failed
    // one have already reached `out` when its failure is thrown.
    for (const auto& b : taken) {
        if (b->failure) std::rethrow_exception(b->failure);
        out += b->output;
        crc_ =
            static_cast<std::uint32_t>(crc32_combine(crc_, b->crc, static_cast<z_off_t>(b->size)));
    }
}

void block_deflater::help(deflater& with) {
    std::unique_lock lock(mutex_);
    for (;;) {
        block* b = nullptr;
        work_waiting_.wait(lock, [&] { return closing_ || (b = first_waiting()) != nullptr; });
        // Closing comes before waiting blocks, which are then left undeflated.
        if (closing_) return;
        deflate(lock, *b, with);
    }
}

}  // namespace quirelane::document
