#pragma once

#include <QObject>
#include <mutex>
#include <utility>

#include "ui/post_to_ui.h"

namespace quirelane::ui {

// Where work on another thread hands its results to an object of the window's thread that may go
// before the work ends: each task is queued for `T` while it exists and dropped once it has closed
// the mailbox (on its own thread, before it goes). Shared by the object and its workers.
template <typename T>
class ui_mailbox {
  public:
    explicit ui_mailbox(T& target) : target_(&target) {}

    // Queues `task(target)` on the target's thread, or drops it when the mailbox is closed.
    template <typename Task>
    void post(Task&& task) {
        std::lock_guard lock(mutex_);
        if (target_ == nullptr) return;
        post_to_ui(target_, [target = target_, task = std::forward<Task>(task)] { task(*target); });
    }

    // Called on the target's thread before it goes; waits for a post under way.
    void close() {
        std::lock_guard lock(mutex_);
        target_ = nullptr;
    }

  private:
    std::mutex mutex_;
    T* target_;  // guarded by mutex_; null once closed
};

}  // namespace quirelane::ui
