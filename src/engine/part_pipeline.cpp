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
// Once the run's thread has found no room, it waits until the text waiting is down to this, so
// that many small parts written wake it once, not once each.
constexpr std::size_t low_waiting_bytes = max_waiting_bytes / 2;
// Small parts are handed over together, up to this many (or a piece's worth of text) at once.
constexpr std::size_t held_parts = 8;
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
    if (failed_.load() || (stop_ && stop_())) {
        std::unique_lock lock(mutex_);
        if (failure_) std::rethrow_exception(failure_);
        if (stopping(lock)) throw stopped{};
    }
    auto p = std::make_shared<part>();
    p->file_name = std::move(file_name);
    p->changes = std::move(changes);
    p->number = begun_++;
    current_ = std::move(p);
    current_given_ = false;
    gathered_.clear();
}

void part_pipeline::append(std::string_view text) {
    gathered_ += text;
    if (gathered_.size() >= piece_bytes) hand_over();
}

bool part_pipeline::wait_for_room(std::unique_lock<std::mutex>& lock) {
    if (stopping(lock)) return false;
    if (waiting_bytes_ < max_waiting_bytes) return true;
    room_wanted_ = true;
    const bool room = wait(
        lock, room_changed_, [this] { return waiting_bytes_ < low_waiting_bytes || failure_; },
        true);
    room_wanted_ = false;
    return room;
}

bool part_pipeline::give_held(std::unique_lock<std::mutex>& lock) {
    if (held_.empty()) return true;
    const bool room = wait_for_room(lock);
    if (room && !failure_) {
        for (auto& p : held_) parts_.push_back(std::move(p));
        untaken_.fetch_add(held_.size());
        waiting_bytes_ += held_bytes_;
        work_changed_.notify_all();
    }
    held_.clear();
    held_bytes_ = 0;
    return room;
}

void part_pipeline::hand_over() {
    std::unique_lock lock(mutex_);
    const bool room = give_held(lock) && wait_for_room(lock);
    if (failure_) std::rethrow_exception(failure_);
    if (!room) throw stopped{};
    if (!current_given_) {
        parts_.push_back(current_);
        untaken_.fetch_add(1);
        current_given_ = true;
    }
    waiting_bytes_ += gathered_.size();
    current_->pieces.push_back(std::move(gathered_));
    gathered_.clear();
    work_changed_.notify_all();
}

void part_pipeline::complete_part(std::filesystem::path folder) {
    if (!current_given_) {
        // Small enough to have gathered whole: while the writers have parts still to take, it is
        // held, and handed over with the next few; else at once.
        current_->folder = std::move(folder);
        current_->saved = true;
        held_bytes_ += gathered_.size();
        if (!gathered_.empty()) current_->pieces.push_back(std::move(gathered_));
        gathered_.clear();
        held_.push_back(std::move(current_));
        if (held_.size() < held_parts && held_bytes_ < piece_bytes && untaken_.load() > 0) return;
        std::unique_lock lock(mutex_);
        const bool given = give_held(lock);
        if (failure_) std::rethrow_exception(failure_);
        if (!given) throw stopped{};
        return;
    }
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
    if (!current_given_) {
        // Never handed over: nothing of it is anywhere else.
        current_.reset();
        gathered_.clear();
        return;
    }
    const std::lock_guard lock(mutex_);
    current_->dropped = true;
    current_.reset();
    gathered_.clear();
    work_changed_.notify_all();
    turn_changed_.notify_all();
}

void part_pipeline::wait_until_named(std::size_t parts) {
    std::unique_lock lock(mutex_);
    const bool named =
        give_held(lock) &&
        wait(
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
    const bool given = give_held(lock);
    closing_ = true;
    work_changed_.notify_all();
    const auto all_written = [this] { return parts_.empty() || failure_; };
    if (!given || !wait(lock, room_changed_, all_written, true)) {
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
    // The part written last, let go (and its turn passed on, when it took its name) together
    // with the taking of the next.
    std::shared_ptr<part> done;
    bool done_named = false;
    for (;;) {
        std::shared_ptr<part> next;
        bool dropped_before_begun = false;
        std::deque<std::string> whole;  // the text of a part complete when taken
        bool complete = false;
        {
            std::unique_lock lock(mutex_);
            if (done) let_go(done, done_named);
            done.reset();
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
            untaken_.fetch_sub(1);
            dropped_before_begun = next->dropped;
            if (next->saved && !next->dropped) {
                // All its text is here: taken at once, without coming back for each piece.
                for (const auto& piece : next->pieces) waiting_bytes_ -= piece.size();
                whole = std::move(next->pieces);
                next->pieces.clear();
                complete = true;
                tell_room();
            }
        }
        done = next;
        done_named = false;
        try {
            // A part dropped before it was begun leaves nothing to write.
            if (!dropped_before_begun) {
                write(reader, out, *next, std::move(whole), complete);
                done_named = true;
            }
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
                failed_.store(true);
                drop_every_part();
            }
        }
    }
}

void part_pipeline::let_go(const std::shared_ptr<part>& p, bool named) {
    if (named) {
        turn_ = p->number + 1;
        named_.store(turn_);
        turn_changed_.notify_all();
    }
    for (const auto& piece : p->pieces) waiting_bytes_ -= piece.size();
    p->pieces.clear();
    parts_.erase(std::find(parts_.begin(), parts_.end(), p));
    // The run's thread waits for room, names (told as they come, but while it waits for room),
    // or for every part to be written.
    if ((named && !room_wanted_) || parts_.empty()) {
        room_changed_.notify_all();
    } else {
        tell_room();
    }
}

void part_pipeline::tell_room() {
    if (!room_wanted_ || waiting_bytes_ < low_waiting_bytes) room_changed_.notify_all();
}

void part_pipeline::write(const document::zip_package& reader, document::output_folder& out,
                          part& p, std::deque<std::string> whole, bool complete) {
    std::string taken;
    const document::piece_source pieces = [&](std::string_view& piece) {
        if (!whole.empty()) {
            taken = std::move(whole.front());
            whole.pop_front();
            piece = taken;
            return true;
        }
        // A drop meanwhile is seen at its turn.
        if (complete) return false;
        std::unique_lock lock(mutex_);
        wait(
            lock, work_changed_, [&p] { return !p.pieces.empty() || p.saved || p.dropped; }, false);
        if (p.dropped) throw dropped{};
        if (p.pieces.empty()) return false;
        taken = std::move(p.pieces.front());
        p.pieces.pop_front();
        waiting_bytes_ -= taken.size();
        tell_room();
        piece = taken;
        return true;
    };
    const document::folder_choice folder = [&] {
        // A part complete when taken had its folder set before.
        if (complete) return *p.folder;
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
    // Named: the turn passes on when the writer next takes the lock (let_go).
}

}  // namespace quirelane::engine
