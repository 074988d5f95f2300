// The output side of a run: a folder that is missing, not a folder or not writable, a folder in
// the way of a part, a disk that fills during a part, and every path that leads back to the
// source. The run fails with the system's reason, earlier parts stay whole, no half-written or
// temporary file is left, a file already there keeps its content and the source keeps its bytes.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <random>

#include "engine/split_run.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

using test::file_bytes;
using test::file_names;
using test::para;
using test::recording_receiver;
using test::temp_dir;

const std::vector<std::pair<std::string, std::string>> styles = {{"Normal", "Normal"},
                                                                 {"Heading1", "heading 1"}};

// Text that deflate cannot shrink much: a part holding it is large on disk.
std::string incompressible_text(std::size_t n) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::mt19937 gen(42);
    std::string text(n, ' ');
    for (char& c : text) c = letters[gen() % (sizeof letters - 1)];
    return text;
}

// Three parts: a small one, one holding `second_part_text`, a small one.
void write_source(const std::filesystem::path& path, const std::string& second_part_text = "Two") {
    test::write_docx(path,
                     para("One", "Heading1") + para("first") + para("Two", "Heading1") +
                         para(second_part_text) + para("Three", "Heading1") + para("third"),
                     styles);
}

struct run_result {
    std::optional<std::string> failure;
    std::optional<int> parts;
};

run_result run(const std::filesystem::path& source, const std::filesystem::path& out) {
    const std::atomic<bool> is_running{true};
    recording_receiver receiver;
    run_process(test::run_request(source, "Heading 1", out, is_running, receiver));
    return {receiver.failure, receiver.finished_count};
}

// The file names a run of `source` writes, in order.
std::vector<std::string> planned_names(const std::filesystem::path& source) {
    const std::atomic<bool> is_running{true};
    recording_receiver receiver;
    std::vector<std::string> names;
    plan_process(test::run_request(source, "Heading 1", "/nonexistent", is_running, receiver),
                 [&](const std::string& n) { names.push_back(n); });
    return names;
}

// Runs the split in a child process after `prepare` ran there (to lower a limit or drop
// privileges), and hands back what the run reported.
run_result run_in_child(const std::filesystem::path& source, const std::filesystem::path& out,
                        const std::function<void()>& prepare) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        prepare();
        const run_result r = run(source, out);
        const std::string message =
            r.failure ? "F" + *r.failure : "P" + std::to_string(r.parts.value_or(-1));
        (void)!::write(fds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string message;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        message.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    if (message.empty()) return {};
    if (message[0] == 'F') return {message.substr(1), std::nullopt};
    return {std::nullopt, std::stoi(message.substr(1))};
}

// Whether the file is a whole package: it opens, and every entry inflates with a good CRC.
bool is_whole_package(const std::filesystem::path& path) {
    try {
        return !test::read_zip(path).empty();
    } catch (const std::exception&) {
        return false;
    }
}

TEST(output_failure, folder_that_cannot_take_parts) {
    struct folder_case {
        const char* name;
        std::function<void(const std::filesystem::path& out)> make;
        const char* reason;
    };
    const std::vector<folder_case> cases = {
        {"missing", [](const auto&) {}, "output folder: No such file or directory"},
        {"a regular file", [](const auto& out) { std::ofstream(out) << "keep me"; },
         "output folder: Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_source(dir / "source.docx");
        const std::string source_bytes = file_bytes(dir / "source.docx");
        c.make(dir / "out");
        const std::string before =
            std::filesystem::exists(dir / "out") ? file_bytes(dir / "out") : "";
        const auto names_before = file_names(dir.path());

        const run_result r = run(dir / "source.docx", dir / "out");

        ASSERT_TRUE(r.failure.has_value());
        EXPECT_NE(r.failure->find("cannot write '" + (dir / "out").string() + "/"),
                  std::string::npos)
            << *r.failure;
        EXPECT_NE(r.failure->find(c.reason), std::string::npos) << *r.failure;
        EXPECT_EQ(file_names(dir.path()), names_before);
        if (!before.empty()) {
            EXPECT_EQ(file_bytes(dir / "out"), before);
        }
        EXPECT_EQ(file_bytes(dir / "source.docx"), source_bytes);
    }
}

TEST(output_failure, folder_without_write_permission) {
    temp_dir dir;
    write_source(dir / "source.docx");
    const std::string source_bytes = file_bytes(dir / "source.docx");
    std::filesystem::create_directory(dir / "out");
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(dir / "source.docx", std::filesystem::perms(0644));
    std::filesystem::permissions(dir / "out", std::filesystem::perms(0555));

    // Root writes anywhere: the child gives up root first.
    const run_result r = run_in_child(dir / "source.docx", dir / "out", [] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    });

    ASSERT_TRUE(r.failure.has_value());
    EXPECT_NE(r.failure->find("cannot write '" + (dir / "out").string() + "/"), std::string::npos)
        << *r.failure;
    EXPECT_NE(r.failure->find("Permission denied"), std::string::npos) << *r.failure;
    EXPECT_TRUE(file_names(dir / "out").empty());
    EXPECT_EQ(file_bytes(dir / "source.docx"), source_bytes);
}

TEST(output_failure, folder_in_the_way_of_a_part_keeps_its_content) {
    temp_dir dir;
    write_source(dir / "source.docx");
    const auto names = planned_names(dir / "source.docx");
    ASSERT_EQ(names.size(), 3u);
    std::filesystem::create_directories(dir / "out" / names[1]);
    std::ofstream(dir / "out" / names[1] / "inside.txt") << "keep me";

    const run_result r = run(dir / "source.docx", dir / "out");

    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(*r.failure,
              "cannot write '" + (dir / "out" / names[1]).string() + "': Is a directory");
    EXPECT_EQ(file_names(dir / "out"), (std::vector<std::string>{names[0], names[1]}));
    EXPECT_TRUE(is_whole_package(dir / "out" / names[0]));
    EXPECT_EQ(file_names(dir / "out" / names[1]), (std::vector<std::string>{"inside.txt"}));
    EXPECT_EQ(file_bytes(dir / "out" / names[1] / "inside.txt"), "keep me");
}

// The disk fills while the second part is written (a file size limit stands in for a small
// disk): the first part is whole, the file that was under the second part's name keeps its
// content, nothing else is left in the folder.
TEST(output_failure, disk_full_during_a_part) {
    temp_dir dir;
    write_source(dir / "source.docx", incompressible_text(600'000));
    const std::string source_bytes = file_bytes(dir / "source.docx");
    const auto names = planned_names(dir / "source.docx");
    ASSERT_EQ(names.size(), 3u);
    std::filesystem::create_directory(dir / "out");
    std::ofstream(dir / "out" / names[1]) << "an older file";
    // The second part holds nearly all of the source's bytes, the others a few KiB.
    const rlim_t limit = static_cast<rlim_t>(source_bytes.size() / 2);

    const run_result r = run_in_child(dir / "source.docx", dir / "out", [limit] {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        const rlimit rl{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(3);
    });

    ASSERT_TRUE(r.failure.has_value());
    EXPECT_TRUE(
        r.failure->starts_with("cannot write '" + (dir / "out" / names[1]).string() + "': "))
        << *r.failure;
    EXPECT_NE(r.failure->find("File too large"), std::string::npos) << *r.failure;
    EXPECT_EQ(file_names(dir / "out"), (std::vector<std::string>{names[0], names[1]}));
    EXPECT_TRUE(is_whole_package(dir / "out" / names[0]));
    EXPECT_EQ(file_bytes(dir / "out" / names[1]), "an older file");
    EXPECT_EQ(file_bytes(dir / "source.docx"), source_bytes);
}

// Whatever path under a part's name leads to the source, the source is not written.
TEST(output_failure, source_under_a_part_name_is_never_written) {
    struct alias_case {
        const char* name;
        std::function<void(const std::filesystem::path& source, const std::filesystem::path& alias)>
            make;
    };
    const std::vector<alias_case> cases = {
        {"the source itself", [](const auto& s, const auto& a) { std::filesystem::rename(s, a); }},
        {"a hard link",
         [](const auto& s, const auto& a) { std::filesystem::create_hard_link(s, a); }},
        {"a symbolic link",
         [](const auto& s, const auto& a) { std::filesystem::create_symlink(s, a); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_source(dir / "source.docx");
        const std::string source_bytes = file_bytes(dir / "source.docx");
        const auto names = planned_names(dir / "source.docx");
        ASSERT_FALSE(names.empty());
        std::filesystem::create_directory(dir / "out");
        const auto alias = dir / "out" / names[0];
        c.make(dir / "source.docx", alias);
        const auto source =
            std::filesystem::exists(dir / "source.docx") ? dir / "source.docx" : alias;

        const run_result r = run(source, dir / "out");

        ASSERT_TRUE(r.failure.has_value());
        EXPECT_EQ(*r.failure, "cannot write '" + alias.string() +
                                  "': it is the source document, which is never overwritten");
        EXPECT_EQ(file_bytes(source), source_bytes);
        EXPECT_EQ(file_names(dir / "out"), (std::vector<std::string>{names[0]}));
    }
}

}  // namespace
}  // namespace quirelane::engine
