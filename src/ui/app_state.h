#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace quirelane::ui {

// What the window and a run share: the two chosen paths and the folder of the run under one
// lock, and the running flag. The window sets and clears the flag; a run only reads it. A run
// takes the paths when it starts and reads none of them again.
class app_state {
  public:
    std::string input_file() const {
        std::lock_guard lock(paths_mutex_);
        return input_file_;
    }
    void set_input_file(std::string path) {
        std::lock_guard lock(paths_mutex_);
        input_file_ = std::move(path);
    }
    std::string output_dir() const {
        std::lock_guard lock(paths_mutex_);
        return output_dir_;
    }
    void set_output_dir(std::string path) {
        std::lock_guard lock(paths_mutex_);
        output_dir_ = std::move(path);
    }

    // The output folder of the run under way or last run, as it was when the run started.
    std::string run_folder() const {
        std::lock_guard lock(paths_mutex_);
        return run_folder_;
    }
    void set_run_folder(std::string path) {
        std::lock_guard lock(paths_mutex_);
        run_folder_ = std::move(path);
    }

    std::atomic<bool> is_running{false};

  private:
    mutable std::mutex paths_mutex_;
    std::string input_file_;
    std::string output_dir_;
    std::string run_folder_;
};

}  // namespace quirelane::ui
