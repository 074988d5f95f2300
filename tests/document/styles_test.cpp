/*
 * Pins exact results of two lookups between a style's stored name, shown name and id, on
 * hand-built values with no package on disk.
 */
#include "document/wordml/styles.h"

#include <gtest/gtest.h>

namespace quirelane::document {
namespace {

TEST(display_style_name, capitalises_the_built_ins_stored_in_lower_case) {
    // The match is narrow: "heading 9" changes, while "heading 10", "toc 1" and "title" come back
    // as stored.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"heading 1", "Heading 1"},   {"heading 9", "Heading 9"}, {"caption", "Caption"},
        {"header", "Header"},         {"footer", "Footer"},       {"Normal", "Normal"},
        {"heading 10", "heading 10"}, {"toc 1", "toc 1"},         {"Heading 1", "Heading 1"},
        {"title", "title"},
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(display_style_name(stored), shown) << stored;
}

TEST(style_id_for_display_name, takes_the_first_style_of_that_name_else_drops_the_spaces) {
    const std::vector<style> styles = {
        {"Normal", "Normal", "paragraph", true, {}, {}, {}, {}, {}},
        {"berschrift1", "Heading 1", "paragraph", false, {}, {}, {}, {}, {}},
        {"Second", "Heading 1", "paragraph", false, {}, {}, {}, {}, {}},
        {"NoName", std::nullopt, "paragraph", false, {}, {}, {}, {}, {}},
    };
    EXPECT_EQ(style_id_for_display_name(styles, "Heading 1"), "berschrift1");
    // No style has this name, so the id is made from the name itself; the entry without a name
    // must not match.
    EXPECT_EQ(style_id_for_display_name(styles, "Heading 2"), "Heading2");
    // The space goes but the tab stays.
    EXPECT_EQ(style_id_for_display_name(styles, "a\tb c"), "a\tbc");
    EXPECT_EQ(style_id_for_display_name(styles, ""), "");
}

}  // namespace
}  // namespace quirelane::document
