/*
 * Checks how sources map to folder names, first on the name function alone, then through a whole
 * split command whose two sources share a file name.
 */
#include "cli/source_folders.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/split_command.h"
#include "support/test_package.h"

namespace quirelane::cli {
namespace {

TEST(source_folder_names, are_distinct_and_stay_inside_the_output_folder) {
    struct names_case {
        std::vector<std::string> sources;
        std::vector<std::string> folders;
    };
    // Row by row: names are compared without regard to case, so Report becomes Report-3 yet keeps
    // its capital. Without .docx, the first two names of row two are just ".." and ".", which as
    // folders would lead out of the output folder or be that folder itself. A leading dash or dot
    // becomes an underscore. In the last row report-2 is already taken by a source, so the second
    // report moves on to report-3.
    const std::vector<names_case> cases = {
        {{"a/report.docx", "b/report.docx", "c/Report.docx"}, {"report", "report-2", "Report-3"}},
        {{"...docx", "..docx", ".docx"}, {"document", "document-2", "_docx"}},
        {{"-x.docx", ".hidden.docx", "x.y.docx"}, {"_x", "_hidden", "x.y"}},
        {{"report-2.docx", "report.docx", "x/report.docx"}, {"report-2", "report", "report-3"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(source_folder_names(c.sources), c.folders) << c.sources.front();
    }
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
