#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quirelane::document {

// Deflates bytes that arrive in pieces into one raw deflate stream, on several threads: the
// bytes are cut into blocks of `block_bytes`, and each block is deflated on its own (zlib, at
// `level`), primed with the 32 KiB that come before it, so that its matches reach back as a
// single stream's would; every block but the last ends with a sync flush, which leaves it on a
// byte boundary, and the blocks joined in order are the stream. `helpers` threads of its own
// deflate blocks beside the calling thread, which deflates too; no more than two blocks for each
// thread wait or are being deflated, so memory stays a few blocks however long the stream. The
// CRC-32 of the bytes is made from the blocks' own. The calling thread makes every call; the
// helpers are joined when it is destroyed. Throws std::bad_alloc when zlib has no memory, and
// quirelane::error when a thread cannot start.
class block_deflater {
  public:
    block_deflater(int level, std::size_t block_bytes, std::size_t helpers);
    ~block_deflater();
    block_deflater(const block_deflater&) = delete;
    block_deflater& operator=(const block_deflater&) = delete;

    // Adds the next bytes; appends to `out` the deflated bytes that are ready, in order.
    void add(std::string_view bytes, std::string& out);
    // Ends the stream: appends every deflated byte still to come to `out`.
    void finish(std::string& out);

    // The CRC-32 and the number of the bytes added; the CRC is complete once finished.
    std::uint32_t crc() const noexcept { return crc_; }
    std::uint64_t size() const noexcept { return size_; }

    // How many bytes a deflated block primes itself with: deflate's window.
    static constexpr std::size_t window_bytes = 32 * 1024;

  private:
    struct block;
    class deflater;

    // Hands the gathered bytes over as the next block.
    void submit(bool last);
    // Takes the blocks at the front that are done into `out`, in order, having first deflated
    // blocks here or waited until no more than `most` are left. Rethrows a block's failure.
    void settle(std::string& out, std::size_t most);
    // The oldest block that no thread has taken. Called under mutex_.
    block* first_waiting();
    // Deflates `b` with `with`, unlocking `lock` meanwhile; a failure is kept in the block.
    void deflate(std::unique_lock<std::mutex>& lock, block& b, deflater& with);
    // A helper's work: every waiting block it can take, until closing.
    void help(deflater& with);
    // Stops the helpers and joins them.
    void close() noexcept;

    const std::size_t block_bytes_;
    const std::size_t max_blocks_;
    std::string gathered_;
    std::string window_;  // the last bytes of the block handed over last
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;
    bool finished_ = false;
    std::unique_ptr<deflater> own_;  // the calling thread's

    std::mutex mutex_;
    // Blocks in stream order, from the oldest not yet taken into the output. Guarded by mutex_.
    std::deque<std::unique_ptr<block>> blocks_;
    bool closing_ = false;  // guarded by mutex_
    // A block waits to be deflated, or closing_ is set.
    std::condition_variable work_waiting_;
    // A block is deflated.
    std::condition_variable block_done_;
    std::vector<std::thread> helpers_;
};

}  // namespace quirelane::document
