// A run while the files and the process change under it: the source rewritten in place or saved
// anew over a part's name, the output folder renamed during a part, a file system without
// unnamed files, a folder path near the system's limit, too few file descriptors. Every part
// under its final name is whole and made from the source as it was opened; what cannot be
// written that way fails the run with its real cause.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <fstream>
#include <functional>

#include "document/package/named_file.h"
#include "document/utf8_path.h"
#include "engine/split_run.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

using test::file_bytes;
using test::file_names;
using test::is_whole_package;
using test::para;
using test::recording_receiver;
using test::temp_dir;

const std::vector<std::pair<std::string, std::string>> styles = {{"Normal", "Normal"},
                                                                 {"Heading1", "heading 1"}};

// Three parts: 01_One.docx, 02_Two.docx, 03_Three.docx.
void write_source(const std::filesystem::path& path) {
    test::write_docx(path,
                     para("One", "Heading1") + para("first") + para("Two", "Heading1") +
                         para("second") + para("Three", "Heading1") + para("third"),
                     styles, {{"word/media/image1.png", std::string(20000, '\x42')}});
}

// Calls `action` when the n-th progress notice arrives: after element n - 1 has been handled.
struct acting_receiver : recording_receiver {
    std::size_t at = 0;
    std::function<void()> action;
    void progress(int val) override {
        recording_receiver::progress(val);
        if (progress_values.size() == at) action();
    }
};

recording_receiver run(const std::filesystem::path& source, const std::filesystem::path& out,
                       std::size_t at, const std::function<void()>& action,
                       document::file_operations& files = document::system_file_operations()) {
    const std::atomic<bool> is_running{true};
    acting_receiver receiver;
    receiver.at = at;
    receiver.action = action;
    engine::run_request request =
        test::run_request(source, "Heading 1", out, is_running, receiver, files);
    // The file operations below count parts by the folder look-ups that begin them: one writer
    // makes those calls part after part.
    request.writers = 1;
    run_process(request);
    return receiver;
}

// Does `action` once the first part has taken its name: by a link where parts are written
// without a name, by a rename where they are written to hidden files.
class after_first_part : public document::file_operations {
  public:
    explicit after_first_part(std::function<void()> action) : action_(std::move(action)) {}
    int link_at(int fd, int folder, const char* name) override {
        return named(file_operations::link_at(fd, folder, name));
    }
    int rename_at(int folder, const char* from, const char* to) override {
        return named(file_operations::rename_at(folder, from, to));
    }

  private:
    int named(int rc) {
        if (rc == 0 && !done_) {
            done_ = true;
            action_();
        }
        return rc;
    }

    std::function<void()> action_;
    bool done_ = false;
};

// Another process rewrites the source in place with bytes of the same length and sets its
// modification time back, as a sync tool might, once the first part has its name; the run
// fails before the next part takes its name, and the first part stays whole.
TEST(run_under_change, a_source_rewritten_in_place_fails_the_run_before_the_next_part) {
    temp_dir dir;
    write_source(dir / "source.docx");
    std::filesystem::create_directory(dir / "out");
    const std::string path = (dir / "source.docx").string();
    after_first_part files([&path] {
#ifdef _WIN32
        // Written through a handle of its own, as another program would, the last write time
        // set back after.
        const std::wstring wide = document::path_from_utf8(path).wstring();
        const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        FILETIME written{};
        LARGE_INTEGER size{};
        ASSERT_TRUE(::GetFileTime(file, nullptr, nullptr, &written));
        ASSERT_TRUE(::GetFileSizeEx(file, &size));
        const char changed[] = "CCCCCCCCCCCCCCCC";
        OVERLAPPED middle{};
        middle.Offset = static_cast<DWORD>(size.QuadPart / 2);
        DWORD done = 0;
        EXPECT_TRUE(::WriteFile(file, changed, sizeof changed - 1, &done, &middle));
        EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &written));
        ::CloseHandle(file);
#else
        const pid_t pid = ::fork();
        if (pid == 0) {
            struct stat st {};
            const int fd = ::open(path.c_str(), O_WRONLY);
            if (fd < 0 || ::fstat(fd, &st) != 0) ::_exit(1);
            // The image's bytes change; the directory and the sizes stay as they were.
            const char changed[] = "CCCCCCCCCCCCCCCC";
            const off_t middle = st.st_size / 2;
            if (::pwrite(fd, changed, sizeof changed - 1, middle) < 0) ::_exit(1);
            const timespec times[2] = {st.st_atim, st.st_mtim};
            if (::futimens(fd, times) != 0) ::_exit(1);
            ::_exit(::close(fd) == 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
    });

    const auto r = run(
        dir / "source.docx", dir / "out", 0, [] {}, files);

    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(*r.failure, "the source document changed during the run");
    EXPECT_FALSE(r.finished_count);
    EXPECT_EQ(file_names(dir / "out"), (std::vector<std::string>{"01_One.docx"}));
    EXPECT_TRUE(is_whole_package(dir / "out" / "01_One.docx"));
}

// The source's own path is the name of a part: when a word processor saves the document anew
// there during the run (a new file renamed into place once the first part has its name), the
// part is still refused and the new file kept.
TEST(run_under_change, a_source_saved_anew_under_a_parts_name_is_kept) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows refuses to replace a file that a run holds open; a word processor "
                    "saving there is told so by Windows";
#endif
    temp_dir dir;
    std::filesystem::create_directory(dir / "out");
    write_source(dir / "out" / "02_Two.docx");
    test::write_docx(dir / "saved.docx", para("the user's newer work"), styles);
    const std::string saved = file_bytes(dir / "saved.docx");

    after_first_part files(
        [&dir] { std::filesystem::rename(dir / "saved.docx", dir / "out" / "02_Two.docx"); });
    const auto r = run(
        dir / "out" / "02_Two.docx", dir / "out", 0, [] {}, files);

    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(*r.failure, "cannot write '" + (dir / "out" / "02_Two.docx").string() +
                              "': it is the source document, which is never overwritten");
    EXPECT_EQ(file_bytes(dir / "out" / "02_Two.docx"), saved);
    EXPECT_EQ(file_names(dir / "out"), (std::vector<std::string>{"01_One.docx", "02_Two.docx"}));
}

// A saved document renamed over the source's path outside the output folder changes nothing:
// the run keeps reading the file it opened, which is still whole.
TEST(run_under_change, a_source_replaced_by_rename_elsewhere_is_no_change) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows refuses to replace a file that a run holds open; a word processor "
                    "saving there is told so by Windows";
#endif
    temp_dir dir;
    write_source(dir / "source.docx");
    test::write_docx(dir / "saved.docx", para("newer"), styles);
    std::filesystem::create_directory(dir / "out");
    const auto r = run(dir / "source.docx", dir / "out", 1, [&dir] {
        std::filesystem::rename(dir / "saved.docx", dir / "source.docx");
    });
    ASSERT_FALSE(r.failure) << *r.failure;
    EXPECT_EQ(r.finished_count, 3);
}

TEST(run_under_change, a_read_only_file_under_a_parts_name_fails_the_run_and_is_kept) {
    temp_dir dir;
    write_source(dir / "source.docx");
    std::filesystem::create_directory(dir / "out");
    std::ofstream(dir / "out" / "02_Two.docx") << "keep me";
    std::filesystem::permissions(dir / "out" / "02_Two.docx", std::filesystem::perms(0444));

    const auto r = run(dir / "source.docx", dir / "out", 0, [] {});

    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(*r.failure,
              "cannot write '" + (dir / "out" / "02_Two.docx").string() +
                  "': a read-only file of that name is there, which is never overwritten");
    EXPECT_EQ(file_bytes(dir / "out" / "02_Two.docx"), "keep me");
    EXPECT_EQ(file_names(dir / "out"), (std::vector<std::string>{"01_One.docx", "02_Two.docx"}));
}

// Renames the output folder in the middle of the second part's writing, and makes a new folder
// under its path when `replace`.
class folder_renaming_file_operations : public document::file_operations {
  public:
    folder_renaming_file_operations(std::filesystem::path from, std::filesystem::path to,
                                    bool replace)
        : from_(std::move(from)), to_(std::move(to)), replace_(replace) {}
    int open_folder(const char* path) override {
        ++parts_;
        return file_operations::open_folder(path);
    }
    int reopen_folder(const char* path, int open,
                      const document::file_identity& identity) override {
        ++parts_;
        return file_operations::reopen_folder(path, open, identity);
    }
    ssize_t write_at(int fd, const void* data, std::size_t length, off_t offset) override {
        if (parts_ == 2 && !renamed_) {
            renamed_ = true;
            std::filesystem::rename(from_, to_);
            if (replace_) std::filesystem::create_directory(from_);
        }
        return file_operations::write_at(fd, data, length, offset);
    }

  private:
    std::filesystem::path from_, to_;
    bool replace_;
    int parts_ = 0;
    bool renamed_ = false;
};

// The part being written lands whole in the folder under its new name. The next part finds no
// folder where the run was told to write, and says so; or, where a new folder stands under that
// path, it and every later part go there, as the path now names it. Nothing hidden is left
// anywhere.
TEST(run_under_change, a_folder_renamed_during_a_part_orphans_nothing) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows refuses to rename a folder while a file in it is open";
#endif
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "a new folder made under the old path"
                             : "nothing under the old path");
        temp_dir dir;
        write_source(dir / "source.docx");
        std::filesystem::create_directory(dir / "out");
        folder_renaming_file_operations files(dir / "out", dir / "moved", replace);

        const auto r = run(
            dir / "source.docx", dir / "out", 0, [] {}, files);

        EXPECT_EQ(file_names(dir / "moved"),
                  (std::vector<std::string>{"01_One.docx", "02_Two.docx"}));
        EXPECT_TRUE(is_whole_package(dir / "moved" / "02_Two.docx"));
        if (replace) {
            ASSERT_FALSE(r.failure) << *r.failure;
            EXPECT_EQ(file_names(dir / "out"), (std::vector<std::string>{"03_Three.docx"}));
            EXPECT_TRUE(is_whole_package(dir / "out" / "03_Three.docx"));
        } else {
            ASSERT_TRUE(r.failure.has_value());
            EXPECT_EQ(*r.failure, "cannot write '" + (dir / "out" / "03_Three.docx").string() +
                                      "': output folder: No such file or directory");
        }
    }
}

// A file system that cannot make files without a name: parts go through hidden named files,
// which are gone afterwards, whether the run succeeds or a write fails.
class named_only_file_operations : public document::file_operations {
  public:
    int fail_write_of_part = 0;
    int open_folder(const char* path) override {
        ++parts_;
        return file_operations::open_folder(path);
    }
    int reopen_folder(const char* path, int open,
                      const document::file_identity& identity) override {
        ++parts_;
        return file_operations::reopen_folder(path, open, identity);
    }
    int create_unnamed(int, mode_t) override {
        errno = EOPNOTSUPP;
        return -1;
    }
    ssize_t write_at(int fd, const void* data, std::size_t length, off_t offset) override {
        if (parts_ == fail_write_of_part) {
            errno = ENOSPC;
            return -1;
        }
        return file_operations::write_at(fd, data, length, offset);
    }

  private:
    int parts_ = 0;
};

TEST(run_under_change, without_unnamed_files_hidden_files_are_used_and_removed) {
    for (int failing_part : {0, 2}) {
        SCOPED_TRACE(failing_part);
        temp_dir dir;
        write_source(dir / "source.docx");
        std::filesystem::create_directory(dir / "out");
        named_only_file_operations files;
        files.fail_write_of_part = failing_part;

        const auto r = run(
            dir / "source.docx", dir / "out", 0, [] {}, files);

        if (failing_part == 0) {
            ASSERT_FALSE(r.failure) << *r.failure;
            EXPECT_EQ(file_names(dir / "out"),
                      (std::vector<std::string>{"01_One.docx", "02_Two.docx", "03_Three.docx"}));
        } else {
            ASSERT_TRUE(r.failure.has_value());
            EXPECT_NE(r.failure->find("No space left on device"), std::string::npos);
            EXPECT_EQ(file_names(dir / "out"), (std::vector<std::string>{"01_One.docx"}));
        }
    }
}

#ifdef _WIN32
// Windows' own limit of 260 characters holds only for calls not given the long form of a path:
// the paths here are well past it.
constexpr std::size_t path_limit = 400;
#else
constexpr std::size_t path_limit = PATH_MAX;
#endif

// A folder under `base` whose path leaves just `room` characters (the terminating one among
// them) of the system's limit to the names in it.
std::filesystem::path folder_leaving(const std::filesystem::path& base, std::size_t room) {
    std::filesystem::path folder = base;
    while (folder.string().size() + room + 200 < path_limit) folder /= std::string(199, 'd');
    folder /= std::string(path_limit - room - folder.string().size() - 1, 'e');
    std::filesystem::create_directories(folder);
    return folder;
}

// The folder's path is as long as the system allows for the part's own path; a temporary name
// longer than the part's costs nothing, since names are resolved in the open folder.
TEST(run_under_change, a_folder_path_near_the_limit_takes_its_parts) {
    temp_dir dir;
    write_source(dir / "source.docx");
    const std::filesystem::path out =
        folder_leaving(dir.path(), std::string("/03_Three.docx").size() + 1);
    ASSERT_EQ((out / "03_Three.docx").string().size() + 1, path_limit);

    const auto r = run(dir / "source.docx", out, 0, [] {});

    ASSERT_FALSE(r.failure) << *r.failure;
#ifdef _WIN32
    // The C runtime cannot list a folder this long: each part is looked at by its long path.
    for (const char* name : {"01_One.docx", "02_Two.docx", "03_Three.docx"}) {
        EXPECT_TRUE(document::identity_of(out / name)) << name;
    }
#else
    EXPECT_EQ(file_names(out),
              (std::vector<std::string>{"01_One.docx", "02_Two.docx", "03_Three.docx"}));
#endif
}

// A source whose path is as long as the system allows opens as any other.
TEST(run_under_change, a_source_path_near_the_limit_is_read) {
    temp_dir dir;
    write_source(dir / "source.docx");
    const std::filesystem::path folder =
        folder_leaving(dir.path(), std::string("/source.docx").size() + 1);
    std::filesystem::copy_file(dir / "source.docx", folder / "source.docx");
    ASSERT_EQ((folder / "source.docx").string().size() + 1, path_limit);
    std::filesystem::create_directory(dir / "out");

    const auto r = run(folder / "source.docx", dir / "out", 0, [] {});

    ASSERT_FALSE(r.failure) << *r.failure;
    EXPECT_EQ(file_names(dir / "out"),
              (std::vector<std::string>{"01_One.docx", "02_Two.docx", "03_Three.docx"}));
}

// With no file descriptor left, the run says so rather than blaming the document.
TEST(run_under_change, too_few_file_descriptors_are_named_as_the_cause) {
#ifdef _WIN32
    GTEST_SKIP() << "a process's descriptors are limited through rlimit on POSIX systems only";
#else
    temp_dir dir;
    write_source(dir / "source.docx");
    int open_now = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++open_now;
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The directory listing above held one more descriptor than are open now.
    const rlimit tight{static_cast<rlim_t>(open_now - 1), saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const auto r = run(dir / "source.docx", dir.path(), 0, [] {});
    ::setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_TRUE(r.failure.has_value());
    EXPECT_NE(r.failure->find("Too many open files"), std::string::npos) << *r.failure;
    EXPECT_EQ(r.failure->find("damaged"), std::string::npos) << *r.failure;
#endif
}

}  // namespace
}  // namespace quirelane::engine
