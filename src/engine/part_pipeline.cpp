#include "engine/part_pipeline.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <system_error>

#include "document/cores.h"
#include "document/error.h"
#include "document/thread_name.h"

namespace quirelane::engine {
namespace {

// Text is handed over in pieces of about this size, and no more than this much waits.
constexpr std::size_t piece_bytes = 64 * 1024;
constexpr std::size_t max_waiting_bytes = 4 * 1024 * 1024;
// More writers than this gain nothing: the run's own thread feeds them.
constexpr std::size_t max_writers = 4;
// How often a wait looks at the stop, which thus takes effect within this however many parts
// wait to be written.
constexpr auto stop_poll = std::chrono::milliseconds(20);

// Ends the writing of a part that was dropped, or that follows a failed one.
struct dropped {};

}  // namespace

struct part_pipeline::part {
    std::size_t number = 0;  // in the order begun, from 0
    std::string file_name;
    document::copy_changes changes;
    std::deque<std::string> pieces;
    std::optional<std::filesystem::path> folder;
    bool taken = false;  // a writer has it
    bool saved = false;
    bool dropped = false;
};

std::size_t part_pipeline::default_writers() {
    return std::clamp<std::size_t>(document::available_cores(), 1, max_writers);
}

part_pipeline::part_pipeline(const document::zip_package& source,
                             const document::zip_entry& main_part, document::file_operations& files,
                             document::folder_choice large_part_folder, std::size_t writers,
                             std::vector<document::named_file> kept, stop_request stop,
                             named_notice on_named)
    : main_part_(main_part),
      files_(files),
      large_part_folder_(std::move(large_part_folder)),
      kept_(std::move(kept)),
      stop_(std::move(stop)),
      on_named_(std::move(on_named)) {
    for (std::size_t i = 0; i < std::max<std::size_t>(writers, 1); ++i) {
        readers_.push_back(std::make_unique<const document::zip_package>(source.another_reader()));
    }
    try {
        for (const auto& reader : readers_) {
            threads_.emplace_back([this, r = reader.get()] {
                // Named for whoever looks at the process (top -H, a profiler).
                document::name_this_thread("part writer");
                write_parts(*r);
            });
        }
    } catch (const std::system_error& e) {
        stop_writers();
        throw error(std::string("cannot start a thread: ") + std::strerror(e.code().value()));
    }
}

part_pipeline::~part_pipeline() { stop_writers(); }

void part_pipeline::stop_writers() noexcept {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        for (auto& p : parts_) {
            if (!p->saved) p->dropped = true;
        }
        work_changed_.notify_all();
        turn_changed_.notify_all();
    }
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
    threads_.clear();
}

bool part_pipeline::stopping(std::unique_lock<std::mutex>&) {
    if (stopped_) return true;
    if (!stop_ || !stop_()) return false;
    stopped_ = true;
    // A part still here has not taken its name.
    drop_every_part();
    return true;
}

void part_pipeline::drop_every_part() {
    for (auto& p : parts_) p->dropped = true;
    work_changed_.notify_all();
    turn_changed_.notify_all();
    room_changed_.notify_all();
}

template <typename Done>
bool part_pipeline::wait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                         Done done, bool run_thread) {
    for (;;) {
        if (stopping(lock)) return false;
        if (done()) return true;
        if (run_thread && on_named_ && named_.load() > named_told_) {
            named_told_ = named_.load();
            lock.unlock();
            on_named_(named_told_);
            lock.lock();
            continue;
        }
        changed.wait_for(lock, stop_poll);
    }
}

void part_pipeline::begin_part(std::string file_name, document::copy_changes changes) {
    auto p = std::make_shared<part>();
    p->file_name = std::move(file_name);
    p->changes = std::move(changes);
    std::unique_lock lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    if (stopping(lock)) throw stopped{};
    p->number = begun_++;
    parts_.push_back(p);
    current_ = std::move(p);
    gathered_.clear();
}

void part_pipeline::append(std::string_view text) {
    gathered_ += text;
    if (gathered_.size() >= piece_bytes) hand_over();
}

void part_pipeline::hand_over() {
    std::unique_lock lock(mutex_);
    const bool room = wait(
        lock, room_changed_, [this] { return waiting_bytes_ < max_waiting_bytes || failure_; },
        true);
    if (failure_) std::rethrow_exception(failure_);
    if (!room) throw stopped{};
    waiting_bytes_ += gathered_.size();
    current_->pieces.push_back(std::move(gathered_));
    gathered_.clear();
    work_changed_.notify_all();
}

void part_pipeline::complete_part(std::filesystem::path folder) {
    if (!gathered_.empty()) hand_over();
    std::unique_lock lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    if (stopping(lock)) throw stopped{};
    current_->folder = std::move(folder);
    current_->saved = true;
    current_.reset();
    work_changed_.notify_all();
}

void part_pipeline::abandon_part() {
    if (!current_) return;
    const std::lock_guard lock(mutex_);
    current_->dropped = true;
    current_.reset();
    gathered_.clear();
    work_changed_.notify_all();
    turn_changed_.notify_all();
}

void part_pipeline::wait_until_named(std::size_t parts) {
    std::unique_lock lock(mutex_);
    const bool named = wait(
        lock, room_changed_, [&] { return named_.load() >= parts || failure_; }, true);
    if (failure_) std::rethrow_exception(failure_);
    if (!named) throw stopped{};
    if (on_named_ && named_.load() > named_told_) {
        named_told_ = named_.load();
        lock.unlock();
        on_named_(named_told_);
    }
}

void part_pipeline::finish() {
    std::unique_lock lock(mutex_);
    closing_ = true;
    work_changed_.notify_all();
    const auto all_written = [this] { return parts_.empty() || failure_; };
    if (!wait(lock, room_changed_, all_written, true)) {
        // Stopped: the writers leave the dropped parts at once.
        room_changed_.wait(lock, all_written);
        if (failure_) std::rethrow_exception(failure_);
        throw stopped{};
    }
    if (failure_) std::rethrow_exception(failure_);
    if (on_named_ && named_.load() > named_told_) {
        named_told_ = named_.load();
        lock.unlock();
        on_named_(named_told_);
    }
}

void part_pipeline::write_parts(const document::zip_package& reader) {
    // The output folder, held from one part to the next.
    document::output_folder out;
    for (;;) {
        std::shared_ptr<part> next;
        bool dropped_before_begun = false;
        {
            std::unique_lock lock(mutex_);
            // A part is taken once there is something to do for it: text, its end, or its drop.
            const auto ready = [this] {
                return std::find_if(parts_.begin(), parts_.end(), [](const auto& p) {
                    return !p->taken && (!p->pieces.empty() || p->saved || p->dropped);
                });
            };
            const auto all_taken = [this] {
                return std::all_of(parts_.begin(), parts_.end(),
                                   [](const auto& p) { return p->taken; });
            };
            const auto something_to_do = [&] {
                return ready() != parts_.end() || (closing_ && all_taken());
            };
            // Once stopping, every part left is dropped, which gives it something to do.
            if (!wait(lock, work_changed_, something_to_do, false)) {
                work_changed_.wait(lock, something_to_do);
            }
            const auto it = ready();
            if (it == parts_.end()) return;
            next = *it;
            next->taken = true;
            dropped_before_begun = next->dropped;
        }
        try {
            // A part dropped before it was begun leaves nothing to write.
            if (!dropped_before_begun) write(reader, out, *next);
        } catch (const dropped&) {
        } catch (...) {
            // A failure is told in the part's turn, so that every part begun before it still
            // takes its name; it is not told when an earlier part failed first.
            std::unique_lock lock(mutex_);
            wait(
                lock, turn_changed_,
                [&] { return turn_ == next->number || failure_ || next->dropped; }, false);
            if (!failure_ && !next->dropped) {
                failure_ = std::current_exception();
                drop_every_part();
            }
        }
        const std::lock_guard lock(mutex_);
        for (const auto& piece : next->pieces) waiting_bytes_ -= piece.size();
        next->pieces.clear();
        parts_.erase(std::find(parts_.begin(), parts_.end(), next));
        room_changed_.notify_all();
    }
}

void part_pipeline::write(const document::zip_package& reader, document::output_folder& out,
                          part& p) {
    std::string taken;
    const document::piece_source pieces = [&](std::string_view& piece) {
        std::unique_lock lock(mutex_);
        wait(
            lock, work_changed_, [&p] { return !p.pieces.empty() || p.saved || p.dropped; }, false);
        if (p.dropped) throw dropped{};
        if (p.pieces.empty()) return false;
        taken = std::move(p.pieces.front());
        p.pieces.pop_front();
        waiting_bytes_ -= taken.size();
        room_changed_.notify_all();
        piece = taken;
        return true;
    };
    const document::folder_choice folder = [&] {
        {
            const std::lock_guard lock(mutex_);
            if (p.folder) return *p.folder;
        }
        return large_part_folder_();
    };
    // Parts take their names in order: this one waits until every earlier one has its name,
    // and takes none after a failure. Everything before that (deflating, copying, writing the
    // unnamed file) runs beside the others.
    const document::commit_turn wait_for_turn = [&] {
        std::unique_lock lock(mutex_);
        wait(
            lock, turn_changed_, [&] { return turn_ == p.number || failure_ || p.dropped; }, false);
        return !failure_ && !p.dropped;
    };
    try {
        document::write_package_copy(reader, *reader.find(main_part_.name), pieces, folder,
                                     p.file_name, files_, wait_for_turn, p.changes, kept_, &out);
    } catch (...) {
        // Refused its turn: dropped, or after a failure that is already told.
        const std::lock_guard lock(mutex_);
        if (p.dropped || failure_) throw dropped{};
        throw;
    }
    const std::lock_guard lock(mutex_);
    turn_ = p.number + 1;
    named_.store(turn_);
    turn_changed_.notify_all();
    room_changed_.notify_all();
}

}  // namespace quirelane::engine
