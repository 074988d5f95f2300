#include "cli/split_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/test_package.h"

namespace quirelane::cli {
namespace {

using test::para;
using test::temp_dir;

struct command_result {
    int code;
    std::string out;
    std::string err;
};

command_result run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = run_split_command(args, out, err);
    return {code, out.str(), err.str()};
}

const std::vector<std::pair<std::string, std::string>> styles = {
    {"Normal", "Normal"}, {"Heading1", "heading 1"}, {"Appendix", "Appendix"}};

std::string book() {
    return para("Preface") + para("One", "Heading1") + para("text") + para("Two", "Heading1") +
           para("Extra", "Appendix");
}

TEST(split_command, usage_errors_exit_2_with_a_usage_line) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"--bogus", "a.docx"}, {"--style"}, {"--out"}, {"--list-styles"}}) {
        const auto r = run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("usage: quirelane-split"), std::string::npos) << r.err;
    }
}

TEST(split_command, help_and_version) {
    EXPECT_EQ(run({"--help"}).code, 0);
    EXPECT_NE(run({"--help"}).out.find("--list-styles"), std::string::npos);
    const auto v = run({"--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out.rfind("quirelane-split ", 0), 0u) << v.out;
}

TEST(split_command, lists_the_styles_as_the_window_does) {
    temp_dir dir;
    test::write_docx(dir / "book.docx", book(), styles);
    const auto r = run({"--list-styles", (dir / "book.docx").string()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Appendix\nHeading 1\nNormal\n");
}

TEST(split_command, unreadable_styles_exit_1) {
    temp_dir dir;
    { std::ofstream(dir / "bad.docx") << "not a zip"; }
    const auto r = run({"--list-styles", (dir / "bad.docx").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("Failed to read styles: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("not a zip archive"), std::string::npos) << r.err;
    EXPECT_EQ(run({(dir / "bad.docx").string()}).code, 1);
}

TEST(split_command, splits_at_the_given_style) {
    temp_dir dir;
    test::write_docx(dir / "book.docx", book(), styles);
    const auto r = run(
        {"--style", "Heading 1", "--out", (dir / "out").string(), (dir / "book.docx").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Successfully created 3 files!\n");
    EXPECT_EQ(test::file_names(dir / "out"),
              (std::vector<std::string>{"01_Preface.docx", "02_One.docx", "03_Two.docx"}));
}

TEST(split_command, without_a_style_takes_the_first_listed) {
    temp_dir dir;
    test::write_docx(dir / "book.docx", book(), styles);
    const auto r = run({"--out=" + (dir / "out").string(), (dir / "book.docx").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test::file_names(dir / "out"),
              (std::vector<std::string>{"01_Preface.docx", "02_Extra.docx"}));
}

TEST(split_command, dry_run_prints_the_names_and_writes_nothing) {
    temp_dir dir;
    test::write_docx(dir / "book.docx", book(), styles);
    const auto r = run({"--dry-run", "--style", "Heading 1", "--out", (dir / "out").string(),
                        (dir / "book.docx").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "01_Preface.docx\n02_One.docx\n03_Two.docx\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

TEST(split_command, failures_exit_1_with_the_description) {
    temp_dir dir;
    const auto r = run({"--style", "x", (dir / "missing.docx").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("Process failed: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("missing.docx"), std::string::npos) << r.err;
}

TEST(split_command, several_sources_each_go_to_a_folder_of_their_own) {
    temp_dir dir;
    test::write_docx(dir / "a.docx", book(), styles);
    test::write_docx(dir / "b.docx", para("B1", "Heading1") + para("B2", "Heading1"), styles);
    const auto r = run({"--style", "Heading 1", "--out", (dir / "out").string(),
                        (dir / "a.docx").string(), (dir / "b.docx").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Successfully created 3 files!\nSuccessfully created 2 files!\n");
    EXPECT_EQ(test::file_names(dir / "out" / "a").size(), 3u);
    EXPECT_EQ(test::file_names(dir / "out" / "b"),
              (std::vector<std::string>{"01_B1.docx", "02_B2.docx"}));
}

}  // namespace
}  // namespace quirelane::cli
