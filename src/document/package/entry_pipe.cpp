/*
 * Inflates one zip entry on its own thread and passes the bytes to the caller through a bounded
 * queue. The inflating thread waits while the queue is full and the reader while it is empty, both
 * on one condition variable under one mutex. The end, a failure and a cancellation are flagged
 * beside the queue. A reader either drains the queue with finish or lets the destructor cancel the
 * work.
 */
#include "document/package/entry_pipe.h"

#include <cstring>
#include <system_error>

#include "document/error.h"
#include "document/thread_name.h"

namespace quirelane::document {
namespace {

// Pieces are gathered to this size before they are handed over, and this many may wait.
constexpr std::size_t piece_bytes = 256 * 1024;
// About 1 MiB can wait in the queue, besides the piece being gathered.
constexpr std::size_t max_waiting_pieces = 4;

// Thrown inside the inflating thread to leave the inflating when the pipe is cancelled.
struct cancelled {};

}  // namespace

entry_pipe::entry_pipe(const zip_package& package, const zip_entry& entry, std::uint64_t limit) {
    try {
        // The thread holds references to the package and the entry, so both must outlive its work.
        thread_ = std::thread([this, &package, &entry, limit] {
            name_this_thread("inflate");
            inflate(package, entry, limit);
        });
    } catch (const std::system_error& e) {
        throw error(std::string("cannot start a thread: ") + std::strerror(e.code().value()));
    }
}

entry_pipe::~entry_pipe() { cancel(); }

void entry_pipe::inflate(const zip_package& package, const zip_entry& entry, std::uint64_t limit) {
    std::string gathered;
    auto hand_over = [this](std::string& piece) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return cancelled_ || pieces_.size() < max_waiting_pieces; });
        // Unwinds through read_in_pieces, which ends the inflating before the entry's end.
        if (cancelled_) throw cancelled{};
        pieces_.push_back(std::move(piece));
        piece.clear();
        changed_.notify_all();
    };
    std::exception_ptr failure;
    try {
        gathered.reserve(piece_bytes);
        package.read_in_pieces(entry, limit, [&](const char* p, std::size_t n) {
            gathered.append(p, n);
            if (gathered.size() >= piece_bytes) {
                hand_over(gathered);
                gathered.reserve(piece_bytes);
            }
        });
        if (!gathered.empty()) hand_over(gathered);
    } catch (const cancelled&) {
    } catch (...) {
        failure = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    // Set together with the end under one lock, so a reader that sees the end also sees the
    // failure.
    failure_ = failure;
    ended_ = true;
    changed_.notify_all();
}

bool entry_pipe::next(std::string& piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pieces_.empty() || ended_; });
    if (!pieces_.empty()) {
        piece = std::move(pieces_.front());
        pieces_.pop_front();
        changed_.notify_all();
        return true;
    }
    // The failure is kept, so a later call, such as the one in finish, throws it again.
    if (failure_) std::rethrow_exception(failure_);
    return false;
}

void entry_pipe::finish() {
    std::string piece;
    // Taking the pieces makes room for more; joining without it could leave the inflating thread
    // waiting for ever on a full queue.
    while (next(piece)) {
    }
    if (thread_.joinable()) thread_.join();
}

void entry_pipe::cancel() noexcept {
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

void consume_while_inflating(const zip_package& package, const zip_entry& entry,
                             std::uint64_t limit,
                             const std::function<void(const piece_source&)>& consume,
                             const stop_request& stop) {
    entry_pipe pipe(package, entry, limit);
    std::string piece;
    const piece_source next_piece = [&](std::string_view& view) {
        if (stop && stop()) throw stopped{};
        if (!pipe.next(piece)) return false;
        // The view points into `piece`, so it holds only until the next piece is asked for.
        view = piece;
        return true;
    };
    try {
        consume(next_piece);
    } catch (const stopped&) {
        throw;  // the pipe's destructor abandons the inflating
    } catch (...) {
        pipe.finish();
        throw;
    }
    pipe.finish();
}

}  // namespace quirelane::document
