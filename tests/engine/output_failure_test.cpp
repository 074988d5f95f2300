// The output side of a run: a folder that is missing, not a folder or not writable, a folder in
// the way of a part, a disk that fills during a part, and every path that leads back to the
// source. The run fails with the system's reason, earlier parts stay whole, no half-written or
// temporary file is left, a file already there keeps its content and the source keeps its bytes.

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <random>

#include "engine/split_run.h"
#include "support/case_names.h"
#include "support/failing_file_operations.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

#ifdef _WIN32
constexpr bool on_windows = true;
const std::string separator = "\\";
#else
constexpr bool on_windows = false;
const std::string separator = "/";
#endif

using test::file_bytes;
using test::file_names;
using test::is_whole_package;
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
    name_parts(test::run_request(source, "Heading 1", "/nonexistent", is_running, receiver),
               [&](const std::string& n) { names.push_back(n); });
    return names;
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
        EXPECT_NE(r.failure->find("cannot write '" + (dir / "out").string() + separator),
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

// A file operation fails while the second part is written (a full disk, a folder the user may
// not write in, a rename refused): the run fails with the system's reason and that part's name,
// the first part is whole, the file that was under the second part's name keeps its content,
// nothing else is left in the folder and the source keeps its bytes.
struct operation_case {
    const char* name;
    test::failing_file_operations::call which;
    int error;
    const char* reason;
};

class failing_operation : public ::testing::TestWithParam<operation_case> {};

TEST_P(failing_operation, ends_the_run_at_that_part) {
    const operation_case& c = GetParam();
    temp_dir dir;
    if (c.which == test::failing_file_operations::call::link &&
        !test::makes_unnamed_files(dir.path())) {
        GTEST_SKIP() << "parts are renamed into place here, never linked";
    }
    write_source(dir / "source.docx", incompressible_text(600'000));
    const std::string source_bytes = file_bytes(dir / "source.docx");
    const auto names = planned_names(dir / "source.docx");
    ASSERT_EQ(names.size(), 3u);
    std::filesystem::create_directory(dir / "out");
    std::ofstream(dir / "out" / names[1]) << "an older file";

    test::failing_file_operations files(c.which, 2, c.error);
    const std::atomic<bool> is_running{true};
    recording_receiver receiver;
    engine::run_request request = test::run_request(dir / "source.docx", "Heading 1", dir / "out",
                                                    is_running, receiver, files);
    // The double counts parts by folder look-ups: one writer makes them part after part.
    request.writers = 1;
    run_process(request);

    EXPECT_TRUE(files.failed());
    ASSERT_TRUE(receiver.failure.has_value());
    EXPECT_EQ(*receiver.failure,
              "cannot write '" + (dir / "out" / names[1]).string() + "': " + c.reason);
    EXPECT_FALSE(receiver.finished_count);
    EXPECT_EQ(file_names(dir / "out"), (std::vector<std::string>{names[0], names[1]}));
    EXPECT_TRUE(is_whole_package(dir / "out" / names[0]));
    EXPECT_EQ(file_bytes(dir / "out" / names[1]), "an older file");
    EXPECT_EQ(file_bytes(dir / "source.docx"), source_bytes);
}

using call = test::failing_file_operations::call;
INSTANTIATE_TEST_SUITE_P(
    output_failure, failing_operation,
    ::testing::Values(
        operation_case{"disk full while writing", call::write, ENOSPC, "No space left on device"},
        operation_case{"file size limit while writing", call::write, EFBIG, "File too large"},
        operation_case{"no permission to create", call::create, EACCES, "Permission denied"},
        operation_case{"no permission to open the folder", call::open_folder, EACCES,
                       "output folder: Permission denied"},
        // Only where parts are written without a name: a link gives them theirs.
        operation_case{"link refused", call::link, EPERM, "Operation not permitted"},
        operation_case{"rename refused", call::rename, EIO, "Input/output error"}),
    [](const auto& info) { return test::case_name(info.index, info.param.name); });

// Leaves a read-only file holding "keep me" at `path`, where a part is to be written.
void put_read_only_file(const std::filesystem::path& path) {
    std::ofstream(path) << "keep me";
    std::filesystem::permissions(path, std::filesystem::perms(0444));
}

// Splits `dir`'s source.docx at Heading 1 into its folder "out", two parts at a time; what the
// run failed with, if it did.
std::optional<std::string> run_with_two_writers(const std::filesystem::path& dir) {
    const std::atomic<bool> is_running{true};
    recording_receiver receiver;
    engine::run_request request =
        test::run_request(dir / "source.docx", "Heading 1", dir / "out", is_running, receiver);
    request.writers = 2;
    run_process(request);
    return receiver.failure;
}

// What a run fails with when a read-only file stands at `path`, a part's name.
std::string read_only_refusal(const std::filesystem::path& path) {
    return "cannot write '" + path.string() +
           "': a read-only file of that name is there, which is never overwritten";
}

// Parts are written side by side: the third, small part is refused (a read-only file holds its
// name) while the large second part is still being written. The refusal waits for its turn:
// the second part still takes its name, and the run fails at the third.
TEST(output_failure, a_later_parts_failure_leaves_the_parts_written_beside_it) {
    temp_dir dir;
    write_source(dir / "source.docx", incompressible_text(2'000'000));
    const auto names = planned_names(dir / "source.docx");
    ASSERT_EQ(names.size(), 3u);
    std::filesystem::create_directory(dir / "out");
    put_read_only_file(dir / "out" / names[2]);

    const std::optional<std::string> failure = run_with_two_writers(dir.path());
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, read_only_refusal(dir / "out" / names[2]));
    EXPECT_EQ(file_names(dir / "out"), names);
    EXPECT_TRUE(is_whole_package(dir / "out" / names[0]));
    EXPECT_TRUE(is_whole_package(dir / "out" / names[1]));
    EXPECT_EQ(file_bytes(dir / "out" / names[2]), "keep me");
}

// Many small parts, written two at a time while the run goes on handing them over a few at a
// time: a read-only file under one part's name fails the run there, wherever that part falls
// among those handed over together. Every part before it takes its name whole, none after it
// does, and nothing hidden is left.
TEST(output_failure, a_refused_part_among_many_small_ones_ends_the_run_there) {
    constexpr int chapters = 60;
    std::string body;
    for (int i = 1; i <= chapters; ++i) {
        body += para("Chapter " + std::to_string(i), "Heading1") + para("text");
    }
    for (const int refused : {1, 8, 9, 31, chapters}) {
        SCOPED_TRACE(refused);
        temp_dir dir;
        test::write_docx(dir / "source.docx", body, styles);
        const auto names = planned_names(dir / "source.docx");
        ASSERT_EQ(names.size(), static_cast<std::size_t>(chapters));
        std::filesystem::create_directory(dir / "out");
        const auto in_the_way = dir / "out" / names[refused - 1];
        put_read_only_file(in_the_way);

        const std::optional<std::string> failure = run_with_two_writers(dir.path());
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(*failure, read_only_refusal(in_the_way));
        const std::vector<std::string> expected(names.begin(), names.begin() + refused);
        EXPECT_EQ(file_names(dir / "out"), expected);
        for (int i = 0; i + 1 < refused; ++i) EXPECT_TRUE(is_whole_package(dir / "out" / names[i]));
        EXPECT_EQ(file_bytes(in_the_way), "keep me");
    }
}

// Whatever path under a part's name leads to the source, the source is not written.
TEST(output_failure, source_under_a_part_name_is_never_written) {
    struct alias_case {
        const char* name;
        std::function<void(const std::filesystem::path& source, const std::filesystem::path& alias)>
            make;
    };
    std::vector<alias_case> cases = {
        {"the source itself", [](const auto& s, const auto& a) { std::filesystem::rename(s, a); }},
        {"a hard link",
         [](const auto& s, const auto& a) { std::filesystem::create_hard_link(s, a); }},
    };
    // Windows makes symbolic links only with a privilege.
    if (!on_windows) {
        cases.push_back({"a symbolic link", [](const auto& s, const auto& a) {
                             std::filesystem::create_symlink(s, a);
                         }});
    }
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
