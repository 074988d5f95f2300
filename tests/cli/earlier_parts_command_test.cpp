// What the command line says, and with --clean does, about the parts an earlier split left in
// its output folder; and the trash it moves them to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli/desktop_trash.h"
#include "cli/split_command.h"
#include "document/error.h"
#include "support/command_run.h"
#include "support/test_package.h"

namespace quirelane::cli {
namespace {

using test::para;
using test::temp_dir;

using test::run;

const std::vector<std::pair<std::string, std::string>> styles = {{"Normal", "Normal"},
                                                                 {"Heading1", "heading 1"}};

// A document of chapters with the given titles, each a "heading 1" paragraph and some text.
void write_book(const std::filesystem::path& path, const std::vector<std::string>& titles) {
    std::string body;
    for (const auto& title : titles) body += para(title, "Heading1") + para("text");
    test::write_docx(path, body, styles);
}

const std::vector<std::string> six = {"Intro", "Methods", "Data", "Results", "Summary", "Notes"};
const std::vector<std::string> three = {"Intro", "Results", "Summary"};

// The trash of these tests: XDG_DATA_HOME points into the test's folder while it lives.
class earlier_parts_command : public ::testing::Test {
  protected:
    temp_dir dir;
    std::filesystem::path trash = dir / "data" / "Trash";
#ifndef _WIN32
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old != nullptr) saved_ = old;
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
#endif
    // Splits six chapters into out/, then writes the book again with three.
    std::string split_six_then_revise() {
        write_book(dir / "book.docx", six);
        const std::string out = (dir / "out").string();
        EXPECT_EQ(run({"--style", "Heading 1", "--out", out, (dir / "book.docx").string()}).code,
                  0);
        write_book(dir / "book.docx", three);
        return out;
    }

  private:
    std::optional<std::string> saved_;
};

TEST_F(earlier_parts_command, a_run_into_a_new_or_empty_folder_says_nothing_of_earlier_parts) {
    write_book(dir / "book.docx", six);
    std::filesystem::create_directory(dir / "empty");
    for (const char* folder : {"new", "empty"}) {
        const auto r = run({"--out", (dir / folder).string(), (dir / "book.docx").string()});
        EXPECT_EQ(r.code, 0) << folder;
        EXPECT_EQ(r.err, "") << folder;
    }
}

TEST_F(earlier_parts_command, warns_of_replaced_and_left_over_parts_and_goes_on) {
    const std::string out = split_six_then_revise();
    const auto r = run({"--style", "Heading 1", "--out", out, (dir / "book.docx").string()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Successfully created 3 files!\n");
    EXPECT_EQ(r.err, "Warning: " + out +
                         " already holds 1 file this run replaces and 5 parts of an earlier "
                         "split it does not write\n");
    EXPECT_EQ(test::file_names(out).size(), 8u);
    EXPECT_FALSE(std::filesystem::exists(trash));
}

TEST_F(earlier_parts_command, clean_moves_the_left_over_parts_to_the_trash_first) {
#ifdef _WIN32
    GTEST_SKIP() << "the freedesktop.org trash; Windows' --clean is tested below";
#endif
    const std::string out = split_six_then_revise();
    const auto r =
        run({"--clean", "--style", "Heading 1", "--out", out, (dir / "book.docx").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "Moved 5 parts of an earlier split to the trash\nWarning: " + out +
                         " already holds 1 file this run replaces\n");
    EXPECT_EQ(test::file_names(out),
              (std::vector<std::string>{"01_Intro.docx", "02_Results.docx", "03_Summary.docx"}));
    EXPECT_EQ(test::file_names(trash / "files"),
              (std::vector<std::string>{"02_Methods.docx", "03_Data.docx", "04_Results.docx",
                                        "05_Summary.docx", "06_Notes.docx"}));
    EXPECT_EQ(test::file_names(trash / "info").size(), 5u);
}

TEST_F(earlier_parts_command, a_dry_run_neither_warns_nor_cleans) {
    const std::string out = split_six_then_revise();
    const auto r = run({"--clean", "--dry-run", "--out", out, (dir / "book.docx").string()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(test::file_names(out).size(), 6u);
}

TEST_F(earlier_parts_command,
       the_trash_records_where_each_file_came_from_and_keeps_both_of_a_name) {
#ifdef _WIN32
    GTEST_SKIP() << "the freedesktop.org trash's records";
#endif
    std::filesystem::create_directory(dir / "a b");
    for (int i = 0; i < 2; ++i) {
        std::ofstream(dir / "a b" / "01_Été.docx") << "part " << i;
        desktop_trash().move_to_trash(dir / "a b" / "01_Été.docx");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "a b" / "01_Été.docx"));
    EXPECT_EQ(test::file_names(trash / "files"),
              (std::vector<std::string>{"01_Été.docx", "01_Été.docx.2"}));
    EXPECT_EQ(test::file_bytes(trash / "files" / "01_Été.docx.2"), "part 1");
    const std::string record = test::file_bytes(trash / "info" / "01_Été.docx.trashinfo");
    const std::string folder = std::filesystem::absolute(dir / "a b").lexically_normal().string();
    EXPECT_EQ(record.rfind("[Trash Info]\nPath=", 0), 0u) << record;
    EXPECT_NE(record.find("/a%20b/01_%C3%89t%C3%A9.docx\nDeletionDate="), std::string::npos)
        << record;
}

// The command line cannot move a file to Windows' Recycle Bin without the risk of deleting it
// for good: with --clean the earlier parts stay, and the warnings say so.
TEST_F(earlier_parts_command, on_windows_clean_moves_nothing_and_says_so) {
#ifndef _WIN32
    GTEST_SKIP() << "Windows only";
#endif
    const std::string out = split_six_then_revise();
    const auto r =
        run({"--clean", "--style", "Heading 1", "--out", out, (dir / "book.docx").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Warning: --clean cannot move"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("5 parts of an earlier split it does not write"), std::string::npos)
        << r.err;
    EXPECT_EQ(test::file_names(out).size(), 8u);
}

TEST_F(earlier_parts_command, a_file_that_cannot_go_to_the_trash_stays_and_is_told) {
    EXPECT_THROW(desktop_trash().move_to_trash(dir / "missing.docx"), error);
    EXPECT_TRUE(!std::filesystem::exists(trash / "info") ||
                test::file_names(trash / "info").empty());
}

}  // namespace
}  // namespace quirelane::cli
