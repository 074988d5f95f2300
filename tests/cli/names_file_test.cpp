#include "cli/names_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/case_names.h"
#include "support/test_package.h"

namespace quirelane::cli {
namespace {

struct names_case {
    const char* what;
    const char* file;
    std::string text;
    std::vector<std::string> names;
};

void PrintTo(const names_case& c, std::ostream* os) { *os << c.what; }

class names_file_test : public ::testing::TestWithParam<names_case> {};

TEST_P(names_file_test, reads_the_names_in_order) {
    const names_case& c = GetParam();
    EXPECT_EQ(names_in(c.file, c.text), c.names);
    // Read from a file, the same.
    test::temp_dir dir;
    std::ofstream(dir / c.file, std::ios::binary) << c.text;
    std::string why;
    EXPECT_EQ(read_names_file((dir / c.file).string(), why), c.names) << why;
}

INSTANTIATE_TEST_SUITE_P(
    cases, names_file_test,
    ::testing::Values(
        names_case{"one name a line", "names.txt", "Ann\nBob\nCy", {"Ann", "Bob", "Cy"}},
        names_case{"a byte order mark, CR LF and empty lines after the last",
                   "names.txt",
                   "\xEF\xBB\xBF"
                   "Ann\r\nBob\r\n\r\n\n",
                   {"Ann", "Bob"}},
        names_case{
            "an empty line between names is a name", "names.txt", "Ann\n\nCy\n", {"Ann", "", "Cy"}},
        names_case{"commas are part of a plain line", "names.txt", "Smith, Ann\n", {"Smith, Ann"}},
        names_case{"an empty file", "names.txt", "", {}},
        names_case{"a mail merge's list: the first column, without its header",
                   "recipients.CSV",
                   "Name,Invoice\r\nAnn Smith,INV-1\r\nBob Jones,INV-2\r\n",
                   {"Ann Smith", "Bob Jones"}},
        names_case{"quoted fields, with quotes, separators and a line end in them",
                   "list.csv",
                   "\"Name\";\"City\"\n\"Smith, Ann\";Oslo\n\"Bob \"\"B\"\" Jones\";\"a\nb\"\n"
                   "\"Two\nlines\",x\n",
                   {"Smith, Ann", "Bob \"B\" Jones", "Two\nlines"}},
        names_case{"a header alone names nothing", "list.csv", "Name,Invoice\n", {}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

TEST(names_file, a_file_that_cannot_be_read_is_told) {
    test::temp_dir dir;
    std::string why;
    EXPECT_EQ(read_names_file((dir / "missing.txt").string(), why), std::nullopt);
    EXPECT_NE(why.find("cannot read the names file"), std::string::npos);
    EXPECT_EQ(read_names_file(dir.path().string(), why), std::nullopt);
}

}  // namespace
}  // namespace quirelane::cli
