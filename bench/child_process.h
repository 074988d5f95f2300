#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quirelane::bench {

// What one child process cost, as wait4 reports it.
struct measurement {
    double wall_seconds = 0;
    double cpu_seconds = 0;     // user + system
    double peak_megabytes = 0;  // maximum resident set size
};

// The smallest of each figure over several measurements.
measurement best_of(const std::vector<measurement>& runs);

// Runs the program `argv[0]` with its standard output and error sent to /dev/null, waits for
// it and measures it. Throws std::runtime_error when it cannot be started or does not exit 0.
measurement run_program(const std::vector<std::string>& argv);

// Runs `work` in a forked child process, waits for it and measures it. Throws
// std::runtime_error when the child does not exit 0 (an exception in `work` makes it exit 1).
measurement run_forked(const std::function<void()>& work);

}  // namespace quirelane::bench
