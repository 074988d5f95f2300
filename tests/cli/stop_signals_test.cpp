// quirelane-split as a process, stopped by the signals a desktop or a service manager sends.
// The test waits for the run's first part to take its name (inotify) before it signals, so the
// run is always in the middle of its parts.

#include "cli/stop_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "support/test_package.h"

extern char** environ;

namespace quirelane::cli {
namespace {

using test::temp_dir;

// Many small parts, each carrying a picture, so that the run lasts well beyond its first part.
void write_long_document(const std::filesystem::path& path) {
    std::string body;
    for (int i = 1; i <= 4000; ++i) {
        body += test::para("Chapter " + std::to_string(i), "Heading1") + test::para("text");
    }
    test::write_docx(path, body, {{"Heading1", "heading 1"}},
                     {{"word/media/image1.png", std::string(200000, '\x42')}});
}

// Waits until a name that is not hidden appears in the folder `watch` watches (true), or until
// `err`, the child's stderr, ends (false); `read_err` takes what the child writes meanwhile.
template <typename reader>
bool first_part_named(int watch, int err, const reader& read_err) {
    alignas(inotify_event) char events[4096];
    for (;;) {
        pollfd fds[2] = {{watch, POLLIN, 0}, {err, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                if (e->len > 0 && e->name[0] != '.') return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        if ((fds[1].revents & (POLLIN | POLLHUP)) && !read_err()) return false;
    }
}

struct process_end {
    int exit_code = -1;
    std::string err;
};

// Starts quirelane-split on `source` into `out`, waits for the first part to appear there, sends
// `signals` in order, and waits for the process to end.
process_end split_and_signal(const std::filesystem::path& source, const std::filesystem::path& out,
                             const std::vector<int>& signals) {
    std::filesystem::create_directories(out);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, out.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        ADD_FAILURE() << "inotify";
        return {};
    }
    int err_pipe[2];
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = QUIRELANE_SPLIT_PROGRAM;
    std::vector<std::string> args = {program, "--style",    "Heading 1",
                                     "--out", out.string(), source.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err_pipe[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return {};
    }
    process_end end;
    char buf[4096];
    const auto read_err = [&] {
        const ssize_t n = ::read(err_pipe[0], buf, sizeof buf);
        if (n > 0) end.err.append(buf, static_cast<std::size_t>(n));
        return n > 0;
    };
    // The first part takes its name: a name that is not hidden is made or renamed into place
    // (a hidden one is a part still being written). A process that ends before, having
    // written no part, closes its end of the pipe.
    if (first_part_named(watch, err_pipe[0], read_err)) {
        for (int s : signals) ::kill(pid, s);
    } else {
        ADD_FAILURE() << "quirelane-split ended before its first part";
    }
    ::close(watch);
    while (read_err()) {
    }
    ::close(err_pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    end.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

// Hidden files in a folder: what a temporary part would leave.
std::vector<std::string> hidden_files(const std::filesystem::path& folder) {
    std::vector<std::string> hidden;
    for (const auto& name : test::file_names(folder)) {
        if (name.starts_with(".")) hidden.push_back(name);
    }
    return hidden;
}

TEST(stop_signals, each_stop_signal_ends_the_run_after_its_part_with_128_plus_its_number) {
    temp_dir dir;
    write_long_document(dir / "long.docx");
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(s));
        const auto out = dir / ("out-" + std::to_string(s));
        const process_end end = split_and_signal(dir / "long.docx", out, {s});

        EXPECT_EQ(end.exit_code, 128 + s) << end.err;
        EXPECT_NE(end.err.find("Process was stopped by user."), std::string::npos) << end.err;
        EXPECT_TRUE(hidden_files(out).empty());
        const auto parts = test::file_names(out);
        EXPECT_LT(parts.size(), 4000u);
        for (const auto& part : parts) EXPECT_TRUE(test::is_whole_package(out / part)) << part;
        // What the stop left, as the parts on disk show it.
        EXPECT_NE(end.err.find("Process was stopped by user.\n" + std::to_string(parts.size()) +
                               " of 4000 parts were saved in " + out.string() + "\n"),
                  std::string::npos)
            << end.err;
    }
}

// A second signal while the run winds down ends the process at once, and still leaves no
// temporary file behind.
TEST(stop_signals, a_second_signal_ends_at_once_and_leaves_no_temporary_file) {
    temp_dir dir;
    write_long_document(dir / "long.docx");
    const process_end end = split_and_signal(dir / "long.docx", dir / "out", {SIGTERM, SIGTERM});
    EXPECT_EQ(end.exit_code, 128 + SIGTERM) << end.err;
    EXPECT_TRUE(hidden_files(dir / "out").empty());
    for (const auto& part : test::file_names(dir / "out")) {
        EXPECT_TRUE(test::is_whole_package(dir / "out" / part)) << part;
    }
}

}  // namespace
}  // namespace quirelane::cli
