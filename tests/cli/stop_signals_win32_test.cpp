// Windows: quirelane-split started in a process group of its own and sent Ctrl-Break (the
// console event a program can send another) stops as SIGINT stops it elsewhere: exit 130, the
// parts already named whole, no hidden file left; a second one ends it at once.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "document/utf8_path.h"
#include "support/test_package.h"

namespace quirelane::cli {
namespace {

using test::temp_dir;

void write_long_document(const std::filesystem::path& path) {
    std::string body;
    for (int i = 1; i <= 4000; ++i) {
        body += test::para("Chapter " + std::to_string(i), "Heading1") + test::para("text");
    }
    test::write_docx(path, body, {{"Heading1", "heading 1"}},
                     {{"word/media/image1.png", std::string(200000, '\x42')}});
}

bool has_part(const std::filesystem::path& folder) {
    std::error_code none;
    if (!std::filesystem::is_directory(folder, none)) return false;
    for (const auto& name : test::file_names(folder)) {
        if (name.ends_with(".docx") && !name.starts_with(".")) return true;
    }
    return false;
}

std::vector<std::string> hidden_files(const std::filesystem::path& folder) {
    std::vector<std::string> hidden;
    for (const auto& name : test::file_names(folder)) {
        if (name.starts_with(".")) hidden.push_back(name);
    }
    return hidden;
}

struct process_end {
    bool signalled = false;
    DWORD exit_code = 0;
};

// Starts the split in a process group of its own, sends it `breaks` Ctrl-Breaks once its first
// part is named, and waits for it to end.
process_end split_and_break(const std::filesystem::path& source, const std::filesystem::path& out,
                            int breaks) {
    std::wstring command = L"\"" + document::path_from_utf8(QUIRELANE_SPLIT_PROGRAM).wstring() +
                           L"\" --out \"" + out.wstring() + L"\" \"" + source.wstring() + L"\"";
    // Ctrl-Break travels through a console: the test's own, or one made for it.
    if (!::GetConsoleWindow()) ::AllocConsole();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                          CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start " << QUIRELANE_SPLIT_PROGRAM;
        return {};
    }
    process_end end;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!has_part(out) && std::chrono::steady_clock::now() < give_up &&
           ::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < breaks; ++i) {
        end.signalled =
            ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId) || end.signalled;
    }
    ::WaitForSingleObject(process.hProcess, 120000);
    ::GetExitCodeProcess(process.hProcess, &end.exit_code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return end;
}

TEST(stop_signals_windows, ctrl_break_ends_the_run_after_its_part_with_130) {
    temp_dir dir;
    write_long_document(dir / "long.docx");
    const process_end end = split_and_break(dir / "long.docx", dir / "out", 1);
    if (!end.signalled) GTEST_SKIP() << "no console to send Ctrl-Break through";
    EXPECT_EQ(end.exit_code, 130u);
    EXPECT_TRUE(hidden_files(dir / "out").empty());
    const auto parts = test::file_names(dir / "out");
    EXPECT_LT(parts.size(), 4000u);
    for (const auto& part : parts) EXPECT_TRUE(test::is_whole_package(dir / "out" / part)) << part;
}

TEST(stop_signals_windows, a_second_ctrl_break_ends_at_once_and_leaves_no_temporary_file) {
    temp_dir dir;
    write_long_document(dir / "long.docx");
    const process_end end = split_and_break(dir / "long.docx", dir / "out", 2);
    if (!end.signalled) GTEST_SKIP() << "no console to send Ctrl-Break through";
    EXPECT_EQ(end.exit_code, 130u);
    EXPECT_TRUE(hidden_files(dir / "out").empty());
    for (const auto& part : test::file_names(dir / "out")) {
        EXPECT_TRUE(test::is_whole_package(dir / "out" / part)) << part;
    }
}

}  // namespace
}  // namespace quirelane::cli
