#include "cli/source_folders.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/split_command.h"
#include "support/test_package.h"

namespace quirelane::cli {
namespace {

using strings = std::vector<std::string>;

#ifdef _WIN32
// Windows makes no name ending in a dot or a space, and its names are UTF-16.
constexpr bool on_windows = true;
#else
constexpr bool on_windows = false;
#endif

TEST(source_folder_names, are_distinct_and_stay_inside_the_output_folder) {
    struct names_case {
        std::vector<std::string> sources;
        std::vector<std::string> folders;
    };
    const std::vector<names_case> cases = {
        {{"a/report.docx", "b/report.docx", "c/Report.docx"}, {"report", "report-2", "Report-3"}},
        {{"...docx", "..docx", ".docx"}, {"document", "document-2", "_docx"}},
        {{"-x.docx", ".hidden.docx", "x.y.docx"}, {"_x", "_hidden", "x.y"}},
        {{"report-2.docx", "report.docx", "x/report.docx"}, {"report-2", "report", "report-3"}},
        {{"  .docx", ". .docx"}, {"document", "document-2"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(source_folder_names(c.sources), c.folders) << c.sources.front();
    }
}

// Names that macOS, Windows, exFAT or an SMB share take as one folder get folders of their own:
// names are compared in normal form C, with full Unicode case folding, without trailing dots and
// spaces. Names those systems keep apart stay as they are.
TEST(source_folder_names, names_one_folder_on_some_file_system_are_told_apart) {
    struct fold_case {
        const char* what;
        std::vector<std::string> sources;
        std::vector<std::string> folders;
    };
    const std::vector<fold_case> cases = {
        {"ASCII letter case", {"Report.docx", "REPORT.docx"}, {"Report", "REPORT-2"}},
        {"accented letter case", {"Été.docx", "été.docx"}, {"Été", "été-2"}},
        {"Cyrillic letter case", {"Отчёт.docx", "ОТЧЁТ.docx"}, {"Отчёт", "ОТЧЁТ-2"}},
        {"Greek final sigma", {"ΚΑΣ.docx", "κας.docx"}, {"ΚΑΣ", "κας-2"}},
        {"full folding: sharp s", {"Straße.docx", "STRASSE.docx"}, {"Straße", "STRASSE-2"}},
        {"composed and decomposed",
         {"caf\u00e9.docx", "cafe\u0301.docx"},
         {"caf\u00e9", "cafe\u0301-2"}},
        {"decomposed in another case",
         {"CAFE\u0301.docx", "caf\u00e9.docx"},
         {"CAFE\u0301", "caf\u00e9-2"}},
        {"a trailing dot",
         {"x..docx", "x.docx"},
         on_windows ? strings{"x_", "x"} : strings{"x.", "x-2"}},
        {"a trailing space",
         {"y .docx", "y.docx"},
         on_windows ? strings{"y_", "y"} : strings{"y ", "y-2"}},
        {"trailing dots and spaces",
         {"z. .docx", "Z.docx"},
         on_windows ? strings{"z__", "Z"} : strings{"z. ", "Z-2"}},
        {"a suffix met as a name", {"a-2.docx", "a.docx", "A.docx"}, {"a-2", "a", "A-3"}},
        {"kept apart: a leading space", {" w.docx", "w.docx"}, {" w", "w"}},
        {"kept apart: other letters",
         {"resume.docx", "r\u00e9sum\u00e9.docx"},
         {"resume", "r\u00e9sum\u00e9"}},
        {"kept apart: bytes that are not UTF-8 and a letter",
         {"a\xff.docx", "a\xc3\xbf.docx"},
         on_windows ? strings{"a\xef\xbf\xbd", "a\xc3\xbf"} : strings{"a\xff", "a\xc3\xbf"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(source_folder_names(c.sources), c.folders) << c.what;
    }
}

// A name Windows cannot make as it is gets a form it can: no trailing dot or space, no device
// name before an extension. Other names stay as they are, on every system.
TEST(windows_folder_name, gives_names_windows_reserves_a_form_it_can_make) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"con", "con_"},
        {"CON", "CON_"},
        {"aux.tar", "aux_.tar"},
        {"nul ", "nul_"},
        {"Com1", "Com1_"},
        {"lpt9.x", "lpt9_.x"},
        {"com\u00b9", "com\u00b9_"},
        {"x.", "x_"},
        {"x. ", "x__"},
        {"console", "console"},
        {"com10", "com10"},
        {"com", "com"},
        {"a.con", "a.con"},
        {"report", "report"},
        {"r\u00e9sum\u00e9", "r\u00e9sum\u00e9"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(windows_folder_name(name), expected) << name;
    }
}

// A source whose folder turns out to be the folder an earlier source went to (here a link to
// it, as a name the file system folds into the other's would be) fails before it writes a part
// there: the earlier source's parts, which the later one's would have replaced, stay.
TEST(source_folder_names, a_folder_an_earlier_source_went_to_takes_no_other_part) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
    test::temp_dir dir;
    const std::vector<std::pair<std::string, std::string>> styles = {{"Heading1", "heading 1"}};
    test::write_docx(dir / "a.docx", test::para("Intro", "Heading1") + test::para("first"), styles);
    test::write_docx(dir / "b.docx", test::para("Intro", "Heading1") + test::para("second"),
                     styles);
    test::write_docx(dir / "c.docx", test::para("Other", "Heading1"), styles);
    std::filesystem::create_directories(dir / "out" / "a");
    std::filesystem::create_directory_symlink("a", dir / "out" / "b");
    std::ostringstream out, err;
    const int code = run_split_command(
        {"--style", "Heading 1", "--out", (dir / "out").string(), (dir / "a.docx").string(),
         (dir / "b.docx").string(), (dir / "c.docx").string()},
        out, err);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out.str(), "Successfully created 1 files!\nSuccessfully created 1 files!\n");
    EXPECT_EQ(err.str(), "Process failed: " + (dir / "b.docx").string() + ": cannot write into '" +
                             (dir / "out" / "b").string() + "': it is the folder '" +
                             (dir / "out" / "a").string() + "' that holds the parts of " +
                             (dir / "a.docx").string() +
                             ", and no part is written over another part of the same command\n");
    EXPECT_EQ(test::file_names(dir / "out" / "a"), (std::vector<std::string>{"01_Intro.docx"}));
    EXPECT_NE(
        test::read_entry(dir / "out" / "a" / "01_Intro.docx", "word/document.xml").find("first"),
        std::string::npos);
    EXPECT_EQ(test::file_names(dir / "out" / "c"), (std::vector<std::string>{"01_Other.docx"}));
}

// Two sources of the same file name in different folders: each run's parts stay in a folder of
// their own, none replaces the other's.
TEST(source_folder_names, two_sources_of_one_name_keep_their_parts_apart) {
    test::temp_dir dir;
    const std::vector<std::pair<std::string, std::string>> styles = {{"Heading1", "heading 1"}};
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    test::write_docx(dir / "a" / "report.docx", test::para("First", "Heading1"), styles);
    test::write_docx(dir / "b" / "report.docx", test::para("Second", "Heading1"), styles);
    std::ostringstream out, err;
    const int code = run_split_command(
        {"--style", "Heading 1", "--out", (dir / "out").string(),
         (dir / "a" / "report.docx").string(), (dir / "b" / "report.docx").string()},
        out, err);
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_EQ(test::file_names(dir / "out"), (std::vector<std::string>{"report", "report-2"}));
    EXPECT_EQ(test::file_names(dir / "out" / "report"),
              (std::vector<std::string>{"01_First.docx"}));
    EXPECT_EQ(test::file_names(dir / "out" / "report-2"),
              (std::vector<std::string>{"01_Second.docx"}));
}

}  // namespace
}  // namespace quirelane::cli
