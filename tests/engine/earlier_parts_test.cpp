#include "engine/earlier_parts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "document/error.h"
#include "support/case_names.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

struct name_case {
    const char* name;
    bool part;
};

void PrintTo(const name_case& c, std::ostream* out) {
    *out << '"' << c.name << (c.part ? "\" is a part's name" : "\" is not a part's name");
}

class part_name_test : public ::testing::TestWithParam<name_case> {};

TEST_P(part_name_test, tells_a_part_name_from_any_other) {
    EXPECT_EQ(looks_like_part_name(GetParam().name), GetParam().part);
}

INSTANTIATE_TEST_SUITE_P(
    cases, part_name_test,
    ::testing::Values(name_case{"01_Introduction.docx", true}, name_case{"123_Results.docx", true},
                      name_case{"07_Macros.docm", true}, name_case{"02_Form.DOTX", true},
                      name_case{"03_Chapter.dotm", true}, name_case{"04_Section_4.docx", true},
                      // One digit, none, no underscore, no name, another extension.
                      name_case{"1_Intro.docx", false}, name_case{"_Intro.docx", false},
                      name_case{"01Intro.docx", false}, name_case{"01_.docx", false},
                      name_case{"01_Intro.doc", false}, name_case{"01_Intro.pdf", false},
                      name_case{"report.docx", false}, name_case{"2024_budget.xlsx", false},
                      name_case{"", false}, name_case{"01_Intro.docx~", false}),
    [](const auto& info) { return test::case_name(info.index, info.param.name); });

void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

TEST(part_files_in, lists_only_the_files_shaped_as_parts_in_order) {
    test::temp_dir dir;
    for (const char* name :
         {"03_Results.docx", "01_Intro.docx", "notes.txt", "report.docx", "10_Appendix.docm"}) {
        touch(dir / name);
    }
    // A folder named as a part is not a file a run replaces.
    std::filesystem::create_directory(dir / "02_Folder.docx");
    EXPECT_EQ(part_files_in(dir.path()),
              (std::vector<std::string>{"01_Intro.docx", "03_Results.docx", "10_Appendix.docm"}));
}

TEST(part_files_in, finds_nothing_in_a_folder_that_is_empty_or_not_there) {
    test::temp_dir dir;
    EXPECT_TRUE(part_files_in(dir.path()).empty());
    EXPECT_TRUE(part_files_in(dir / "not made yet").empty());
}

// A document of six chapters split into a folder, then, revised to three, split again into it.
TEST(sort_earlier_parts, tells_the_parts_a_run_replaces_from_those_it_leaves_over) {
    const std::vector<std::string> earlier = {"01_Intro.docx",   "02_Methods.docx",
                                              "03_Data.docx",    "04_Results.docx",
                                              "05_Summary.docx", "06_Results.docx"};
    const std::vector<std::string> written = {"01_Intro.docx", "02_Results.docx",
                                              "03_Summary.docx"};
    const earlier_parts parts = sort_earlier_parts(earlier, written);
    EXPECT_EQ(parts.replaced, (std::vector<std::string>{"01_Intro.docx"}));
    EXPECT_EQ(parts.left_over,
              (std::vector<std::string>{"02_Methods.docx", "03_Data.docx", "04_Results.docx",
                                        "05_Summary.docx", "06_Results.docx"}));
    EXPECT_FALSE(parts.empty());
    EXPECT_TRUE(sort_earlier_parts({}, written).empty());
}

struct text_case {
    std::size_t replaced;
    std::size_t left_over;
    const char* text;
};

class earlier_parts_text_test : public ::testing::TestWithParam<text_case> {};

TEST_P(earlier_parts_text_test, counts_each_kind) {
    earlier_parts parts;
    for (std::size_t i = 0; i < GetParam().replaced; ++i) parts.replaced.push_back("r");
    for (std::size_t i = 0; i < GetParam().left_over; ++i) parts.left_over.push_back("l");
    EXPECT_EQ(earlier_parts_text(parts, "/home/ann/Chapters"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    cases, earlier_parts_text_test,
    ::testing::Values(
        text_case{3, 5,
                  "/home/ann/Chapters already holds 3 files this run replaces and 5 parts of an "
                  "earlier split it does not write"},
        text_case{1, 0, "/home/ann/Chapters already holds 1 file this run replaces"},
        text_case{0, 1,
                  "/home/ann/Chapters already holds 1 part of an earlier split it does not "
                  "write"}),
    [](const auto& info) { return test::case_name(info.index, info.param.text + 19); });

// Records what it was asked to move; refuses the file named `refused`.
class recording_trash final : public trash {
  public:
    std::vector<std::filesystem::path> moved;
    std::string refused;
    void move_to_trash(const std::filesystem::path& file) override {
        if (file.filename() == refused) throw error("cannot move " + file.string() + " to trash");
        moved.push_back(file);
    }
};

TEST(trash_left_over_parts, moves_only_the_parts_the_run_does_not_write) {
    const earlier_parts parts{{"01_Intro.docx"}, {"02_Methods.docx", "03_Data.docx"}};
    recording_trash bin;
    EXPECT_EQ(trash_left_over_parts(parts, "/out", bin), 2u);
    EXPECT_EQ(bin.moved,
              (std::vector<std::filesystem::path>{"/out/02_Methods.docx", "/out/03_Data.docx"}));
}

TEST(trash_left_over_parts, stops_at_the_first_part_the_trash_refuses) {
    const earlier_parts parts{{}, {"02_Methods.docx", "03_Data.docx", "04_Results.docx"}};
    recording_trash bin;
    bin.refused = "03_Data.docx";
    EXPECT_THROW(trash_left_over_parts(parts, "/out", bin), error);
    EXPECT_EQ(bin.moved, (std::vector<std::filesystem::path>{"/out/02_Methods.docx"}));
}

}  // namespace
}  // namespace quirelane::engine
