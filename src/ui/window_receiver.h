#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/run_receiver.h"

namespace quirelane::ui {

class MainApp;

// Turns a run's notices, given on the worker thread, into tasks posted to the window's thread.
// It only posts. Progress is coalesced: the latest value is kept and an update task is posted
// only when none is pending, so a run over many elements cannot flood the event queue; the
// pending update still runs before the finish task posted after it. Shared by the window and the
// worker; once the window has detached it, nothing more is posted.
class window_receiver final : public engine::run_receiver,
                              public std::enable_shared_from_this<window_receiver> {
  public:
    explicit window_receiver(MainApp& app);

    void progress(int val) override;
    void finished(int count) override;
    void failed(const std::string& description) override;

    // Called on the window's thread before the window goes away; waits for a post under way.
    void detach();

  private:
    template <typename Task>
    void post(Task&& task);

    std::mutex app_mutex_;
    MainApp* app_;  // guarded by app_mutex_; null once detached
    std::atomic<int> latest_progress_{0};
    std::atomic<bool> update_pending_{false};
    int last_seen_progress_ = -1;  // worker thread only
};

}  // namespace quirelane::ui
