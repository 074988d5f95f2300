#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/run_receiver.h"

namespace quirelane::ui {

class MainApp;

// Turns a run's notices, given on the worker thread, into tasks posted to the window's thread.
// It only posts. Progress is coalesced: the latest value is kept and an update task is posted
// only when none is pending, so a run over many elements cannot flood the event queue; the
// pending update still runs before the finish task posted after it, which carries the number of
// parts the run planned, when it got as far as planning them. Shared by the window and the
// worker; once the window has detached it, nothing more is posted.
class window_receiver final : public engine::run_receiver,
                              public std::enable_shared_from_this<window_receiver> {
  public:
    // `source` is the run's source document, named in a failure to read it.
    explicit window_receiver(MainApp& app, std::filesystem::path source = {});

    void planned(int parts) override;
    void progress(int val) override;
    void finished(int count) override;
    void failed(const std::string& description) override;

    // Called on the window's thread before the window goes away; waits for a post under way.
    void detach();

  private:
    template <typename Task>
    void post(Task&& task);

    const std::filesystem::path source_;
    std::mutex app_mutex_;
    MainApp* app_;  // guarded by app_mutex_; null once detached
    std::atomic<int> latest_progress_{0};
    std::atomic<bool> update_pending_{false};
    int last_seen_progress_ = -1;       // worker thread only
    std::optional<int> planned_parts_;  // worker thread only
};

}  // namespace quirelane::ui
