#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "document/package/file_operations.h"

namespace quirelane::test {

// The real file system, but once told to hold after `n` parts, the part after the first `n`
// waits before it takes its name until it is released, so that a test acts during a run at a
// point it knows, however fast the run goes. A wait ends by itself after a minute, so that a
// test that fails never hangs. Thread-safe.
class gated_file_operations : public document::file_operations {
  public:
    void hold_after(int parts) {
        const std::lock_guard lock(mutex_);
        hold_after_ = parts;
    }
    // Lets every part take its name.
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Whether a part waits to take its name.
    bool holding() const {
        const std::lock_guard lock(mutex_);
        return holding_;
    }

    // A part takes its name by a link or a rename to it; the hidden names on the way do not
    // count.
    int link_at(int fd, int folder, const char* name) override {
        if (name[0] != '.') wait_turn();
        return file_operations::link_at(fd, folder, name);
    }
    int rename_at(int folder, const char* from, const char* to) override {
        if (to[0] != '.') wait_turn();
        return file_operations::rename_at(folder, from, to);
    }

  private:
    void wait_turn() {
        std::unique_lock lock(mutex_);
        if (hold_after_ && named_ >= *hold_after_ && !released_) {
            holding_ = true;
            changed_.wait_for(lock, std::chrono::minutes(1), [this] { return released_; });
            holding_ = false;
        }
        ++named_;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<int> hold_after_;
    int named_ = 0;
    bool holding_ = false;
    bool released_ = false;
};

}  // namespace quirelane::test
