#include "engine/part_pipeline.h"

#include <cstring>
#include <optional>
#include <system_error>

#include "document/error.h"

namespace quirelane::engine {
namespace {

// Text is handed over in pieces of about this size, and no more than this much waits.
constexpr std::size_t piece_bytes = 64 * 1024;
constexpr std::size_t max_waiting_bytes = 4 * 1024 * 1024;

// Ends the writing of a part that was dropped.
struct dropped {};

}  // namespace

struct part_pipeline::part {
    std::string file_name;
    std::deque<std::string> pieces;
    std::optional<std::filesystem::path> folder;
    bool saved = false;
    bool dropped = false;
};

part_pipeline::part_pipeline(const document::zip_package& source,
                             const document::zip_entry& main_part,
                             document::file_operations& files,
                             document::folder_choice large_part_folder)
    : reader_(source.another_reader()),
      main_part_(*reader_.find(main_part.name)),
      files_(files),
      large_part_folder_(std::move(large_part_folder)) {
    try {
        thread_ = std::thread([this] { write_parts(); });
    } catch (const std::system_error& e) {
        throw error(std::string("cannot start a thread: ") + std::strerror(e.code().value()));
    }
}

part_pipeline::~part_pipeline() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        for (auto& p : parts_) {
            if (!p->saved) p->dropped = true;
        }
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

void part_pipeline::throw_failure_locked() {
    if (failure_) std::rethrow_exception(failure_);
}

void part_pipeline::begin_part(std::string file_name) {
    auto p = std::make_shared<part>();
    p->file_name = std::move(file_name);
    const std::lock_guard lock(mutex_);
    throw_failure_locked();
    parts_.push_back(p);
    changed_.notify_all();
    current_ = std::move(p);
    gathered_.clear();
}

void part_pipeline::append(std::string_view text) {
    gathered_ += text;
    if (gathered_.size() >= piece_bytes) hand_over();
}

void part_pipeline::hand_over() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_bytes_ < max_waiting_bytes || failure_; });
    throw_failure_locked();
    waiting_bytes_ += gathered_.size();
    current_->pieces.push_back(std::move(gathered_));
    gathered_.clear();
    changed_.notify_all();
}

void part_pipeline::save_part(std::filesystem::path folder) {
    if (!gathered_.empty()) hand_over();
    const std::lock_guard lock(mutex_);
    throw_failure_locked();
    current_->folder = std::move(folder);
    current_->saved = true;
    current_.reset();
    changed_.notify_all();
}

void part_pipeline::abandon_part() {
    if (!current_) return;
    const std::lock_guard lock(mutex_);
    current_->dropped = true;
    current_.reset();
    gathered_.clear();
    changed_.notify_all();
}

void part_pipeline::finish() {
    std::unique_lock lock(mutex_);
    closing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return parts_.empty() || failure_; });
    throw_failure_locked();
}

void part_pipeline::write_parts() {
    for (;;) {
        std::shared_ptr<part> next;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !parts_.empty() || closing_; });
            if (parts_.empty()) return;
            next = parts_.front();
        }
        try {
            write(*next);
        } catch (const dropped&) {
        } catch (...) {
            const std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
            for (auto& p : parts_) p->dropped = true;
        }
        const std::lock_guard lock(mutex_);
        for (const auto& piece : next->pieces) waiting_bytes_ -= piece.size();
        parts_.pop_front();
        changed_.notify_all();
    }
}

void part_pipeline::write(part& p) {
    std::string taken;
    const document::piece_source pieces = [&](std::string_view& piece) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&p] { return !p.pieces.empty() || p.saved || p.dropped; });
        if (p.dropped) throw dropped{};
        if (p.pieces.empty()) return false;
        taken = std::move(p.pieces.front());
        p.pieces.pop_front();
        waiting_bytes_ -= taken.size();
        changed_.notify_all();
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
    document::write_package_copy(reader_, main_part_, pieces, folder, p.file_name, files_);
}

}  // namespace quirelane::engine
