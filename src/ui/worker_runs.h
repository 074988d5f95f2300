#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quirelane::ui {

// Starts a window's runs, each on a background thread of its own that nothing joins, and knows
// how many of them have not yet returned. Whoever holds a share of it can wait for them, for a
// while, after the window itself is gone. Thread-safe.
class worker_runs {
  public:
    worker_runs() = default;
    worker_runs(const worker_runs&) = delete;
    worker_runs& operator=(const worker_runs&) = delete;

    // Runs `work` on a new background thread. Throws std::system_error when no thread can be
    // started.
    void start(std::function<void()> work);

    // Whether a run started here has not yet returned.
    bool any_live() const;

    // Waits until every run started here has returned, or `limit` has passed; true when none is
    // left.
    bool wait_until_done(std::chrono::milliseconds limit) const;

  private:
    // Shared with the threads, which may outlive this object.
    struct counter {
        mutable std::mutex mutex;
        std::condition_variable changed;
        int live = 0;  // guarded by mutex
    };
    std::shared_ptr<counter> counter_ = std::make_shared<counter>();
};

}  // namespace quirelane::ui
