#include "engine/output_naming.h"

#include <gtest/gtest.h>

#include "support/case_names.h"

namespace quirelane::engine {
namespace {

struct title_case {
    const char* title;
    const char* cleaned;
};

// What ctest shows of a case.
void PrintTo(const title_case& c, std::ostream* out) {
    *out << '"' << c.title << "\" gives \"" << c.cleaned << '"';
}

class clean_title_test : public ::testing::TestWithParam<title_case> {};

TEST_P(clean_title_test, gives_the_expected_name) {
    EXPECT_EQ(clean_title(GetParam().title), GetParam().cleaned);
}

INSTANTIATE_TEST_SUITE_P(
    cases, clean_title_test,
    ::testing::Values(
        title_case{"", ""}, title_case{"Chapter 1: Introduction", "Chapter_1_Introduction"},
        title_case{"The the THE end", "The_end"}, title_case{"***", ""}, title_case{"   \t\n ", ""},
        title_case{"snake_case stays", "snake_case_stays"}, title_case{"a_b A_B", "a_b"},
        // Cut at 40 code points, even inside a word.
        title_case{"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefgh",
                   "abcdefghijklmnopqrstuvwxyzabcdefghijklmn"},
        // A cut just after an underscore leaves it.
        title_case{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbb",
                   "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_"},
        // Letters and digits of any script are word characters; 40 code points, not bytes.
        title_case{"Глава 2. Методы", "Глава_2_Методы"},
        title_case{"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ",
                   "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"},
        title_case{"الفصل ٣", "الفصل_٣"},  // Arabic-Indic digit (Nd)
        title_case{"Part Ⅻ", "Part_Ⅻ"},    // Roman numeral character (Nl)
        title_case{"½ cup", "½_cup"},      // vulgar fraction (No)
        title_case{"第一章 概要", "第一章_概要"},
        // A combining accent separates words: e + U+0301 + t gives e and t.
        title_case{"e\u0301t", "e_t"},
        // Repeats compare by full lower-case mapping: ǅ (title case) lowers to ǆ.
        title_case{"ǅemal ǆemal", "ǅemal"},
        // Full mapping: "İ" lowers to "i̇" (two code points), not to "i".
        title_case{"İx ix", "İx_ix"}, title_case{"Straße STRASSE", "Straße_STRASSE"},
        // No path separator, dot or space survives.
        title_case{"../etc/passwd v1.2 a\\b", "etc_passwd_v1_2_a_b"},
        title_case{"\u00a0Results\u00a0", "Results"},
        title_case{"Tab\tseparated\u2003words", "Tab_separated_words"},
        title_case{"emoji 😀 here", "emoji_here"}),
    [](const auto& info) { return test::case_name(info.index, info.param.title); });

struct file_name_case {
    int counter;
    const char* safe_name;
    const char* file_name;
    const char* extension = ".docx";  // the source's kind of package
};

void PrintTo(const file_name_case& c, std::ostream* out) { *out << c.file_name; }

class part_file_name_test : public ::testing::TestWithParam<file_name_case> {};

TEST_P(part_file_name_test, pads_the_number_to_two_digits) {
    EXPECT_EQ(part_file_name(GetParam().counter, GetParam().safe_name, GetParam().extension),
              GetParam().file_name);
}

INSTANTIATE_TEST_SUITE_P(
    cases, part_file_name_test,
    ::testing::Values(file_name_case{1, "Chapter_1_Introduction", "01_Chapter_1_Introduction.docx"},
                      file_name_case{7, "x", "07_x.docx"}, file_name_case{12, "x", "12_x.docx"},
                      file_name_case{100, "x", "100_x.docx"},
                      file_name_case{123, "x", "123_x.docx"},
                      file_name_case{3, "Macros", "03_Macros.docm", ".docm"},
                      file_name_case{4, "Letter", "04_Letter.dotx", ".dotx"},
                      file_name_case{105, "Form", "105_Form.dotm", ".dotm"}),
    [](const auto& info) { return test::identifier(info.param.file_name); });

TEST(part_safe_name, falls_back_to_the_unpadded_section_number) {
    EXPECT_EQ(part_file_name(4, part_safe_name("***", 4)), "04_Section_4.docx");
    EXPECT_EQ(part_safe_name("", 12), "Section_12");
    EXPECT_EQ(part_safe_name("Results", 3), "Results");
}

}  // namespace
}  // namespace quirelane::engine
