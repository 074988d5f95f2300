#pragma once

#include <atomic>

namespace quirelane::cli {

// While it lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT stop the runs that read `is_running`: the
// first such signal clears the flag, as the window's Stop button does, and the run ends after
// finishing or discarding the part it is writing. A second one ends the process at once with
// 128 + its number, after removing any hidden temporary part file. The previous handlers are
// restored when it goes. One at a time. On Windows, Ctrl-C, Ctrl-Break and the console window
// closing are each taken as SIGINT (stop_signals_win32.cpp).
class stop_signals {
  public:
    explicit stop_signals(std::atomic<bool>& is_running);
    ~stop_signals();
    stop_signals(const stop_signals&) = delete;
    stop_signals& operator=(const stop_signals&) = delete;

    // The first signal received, 0 when none was.
    int received() const;
};

}  // namespace quirelane::cli
