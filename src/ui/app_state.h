#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace quirelane::ui {

// What the window and a run share: the two chosen paths and the folder of the run under one
// lock, and the running flag. The window sets and clears the flag; a run only reads it.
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

    // The output folder for the part a run is about to write, remembered as the run's folder.
    std::string output_dir_for_part() {
        std::lock_guard lock(paths_mutex_);
        run_folder_ = output_dir_;
        return output_dir_;
    }
    // The folder of the run under way or last run: the one it last wrote a part to, which is not
    // the one it started with when another was chosen during the run; before its first part, the
    // one it started with (set_run_folder).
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
