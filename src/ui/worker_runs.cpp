/*
 * Counts runs around detached threads: start raises the count and launches the work, a shared
 * closure lowers it and signals, and both queries read it under the same mutex.
 */
#include "ui/worker_runs.h"

#include <thread>
#include <utility>

namespace quirelane::ui {

void worker_runs::start(std::function<void()> work) {
    {
        const std::lock_guard lock(counter_->mutex);
        // Raised before the thread exists, so a wait begun right after start cannot find zero.
        ++counter_->live;
    }
    // The count goes down when the work returns, whether the thread could start or not.
    auto done = [counter = counter_] {
        const std::lock_guard lock(counter->mutex);
        --counter->live;
        counter->changed.notify_all();
    };
    try {
        std::thread([work = std::move(work), done] {
            work();
            done();
        }).detach();
    } catch (...) {
        done();
        throw;
    }
}

bool worker_runs::any_live() const {
    const std::lock_guard lock(counter_->mutex);
    return counter_->live > 0;
}

bool worker_runs::wait_until_done(std::chrono::milliseconds limit) const {
    std::unique_lock lock(counter_->mutex);
    return counter_->changed.wait_for(lock, limit, [this] { return counter_->live == 0; });
}

}  // namespace quirelane::ui
