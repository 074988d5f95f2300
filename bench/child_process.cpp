/*
 * Runs work in a child process and reports what it cost. Both launchers note the time just before
 * fork and hand the child to one waiting function, so wall time includes process start and exit. A
 * child that fails gives an exception instead of a measurement.
 */
#include "child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>

namespace quirelane::bench {
namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

measurement wait_for(pid_t pid, std::chrono::steady_clock::time_point started,
                     const std::string& what) {
    int status = 0;
    rusage usage{};
    pid_t got = 0;
    // A signal can interrupt the wait while the child is still running, so it is simply repeated.
    do {
        got = ::wait4(pid, &status, 0, &usage);
    } while (got < 0 && errno == EINTR);
    const auto ended = std::chrono::steady_clock::now();
    if (got < 0) throw std::runtime_error("wait4 failed: " + std::string(std::strerror(errno)));
    // A child killed by a signal fails here as well. The status shown is the raw wait status, so
    // on Linux exit code 1 appears as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(what + " failed (status " + std::to_string(status) + ")");
    }
    measurement m;
    m.wall_seconds = std::chrono::duration<double>(ended - started).count();
    m.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    m.peak_megabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    return m;
}

}  // namespace

measurement best_of(const std::vector<measurement>& runs) {
    // Throws std::out_of_range for an empty list. The minima are independent: runs of 2.0 s wall,
    // 1.0 s CPU and 1.5 s wall, 1.2 s CPU give 1.5 and 1.0.
    measurement best = runs.at(0);
    for (const measurement& m : runs) {
        best.wall_seconds = std::min(best.wall_seconds, m.wall_seconds);
        best.cpu_seconds = std::min(best.cpu_seconds, m.cpu_seconds);
        best.peak_megabytes = std::min(best.peak_megabytes, m.peak_megabytes);
    }
    return best;
}

measurement run_program(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // These pointers refer to the caller's strings, which outlive the exec. The list must end with
    // a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    std::cout.flush();
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed: " + std::string(std::strerror(errno)));
    if (pid == 0) {
        // When exec fails, the child leaves with 127, which the parent sees as a failed run.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return wait_for(pid, started, argv.at(0));
}

// The child gets a copy of this process's memory, so changes made by `work` do not reach the
// parent. Its standard error stays connected, so a failure message is still seen. Leaving through
// _exit skips the parent's exit handlers and buffered output.
measurement run_forked(const std::function<void()>& work) {
    std::cout.flush();
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed: " + std::string(std::strerror(errno)));
    if (pid == 0) {
        int code = 0;
        try {
            work();
        } catch (const std::exception& e) {
            std::cerr << "floor work failed: " << e.what() << "\n";
            code = 1;
        }
        ::_exit(code);
    }
    return wait_for(pid, started, "floor work");
}

}  // namespace quirelane::bench
