#include "document/wordml/styles.h"

#include <gtest/gtest.h>

#include "document/wordml/body_breaks.h"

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

// The styles a package may hold under one id: find() gives the first of them, of any type, and
// paragraph_style_name() the default paragraph style's name when that first is no paragraph
// style, or when there is none of that id.
TEST(style_index, finds_the_first_style_of_an_id_and_lists_every_one_in_order) {
    const std::vector<style> styles = {
        {"Normal", "Normal", "paragraph", true, {}, {}, {}, {}, {}},
        {"Twice", "First", "paragraph", false, {}, {}, {}, {}, {}},
        {"Char", "Character", "character", false, {}, {}, {}, {}, {}},
        {"Twice", "Second", "paragraph", false, {}, {}, {}, {}, {}},
        {"Char", "Paragraph", "paragraph", false, {}, {}, {}, {}, {}},
        {"", "No id", "paragraph", false, {}, {}, {}, {}, {}},
    };
    const style_index index(styles);
    struct row {
        const char* id;
        std::vector<std::size_t> places;  // of every style of that id
        std::optional<std::string> shown;
    };
    const std::vector<row> rows = {
        {"Normal", {0}, "Normal"}, {"Twice", {1, 3}, "First"}, {"Char", {2, 4}, "Normal"},
        {"Missing", {}, "Normal"}, {"", {5}, "Normal"},
    };
    for (const row& r : rows) {
        std::vector<std::size_t> places;
        for (const style* s : index.all_of(r.id)) places.push_back(s - styles.data());
        EXPECT_EQ(places, r.places) << r.id;
        EXPECT_EQ(index.find(r.id), r.places.empty() ? nullptr : &styles[r.places.front()]) << r.id;
        EXPECT_EQ(paragraph_style_name(index, r.id), r.shown) << r.id;
    }
    EXPECT_EQ(index.default_paragraph(), &styles[0]);
}

// Where an id is repeated, a paragraph breaks when any paragraph style of its id says so; an id
// that no paragraph style has, or none, gives the default paragraph style's break.
TEST(page_break_styles, reads_every_paragraph_style_of_a_repeated_id) {
    std::vector<style> styles = {
        {"Normal", "Normal", "paragraph", true, {}, {}, {}, true, {}},
        {"Twice", "First", "paragraph", false, {}, {}, {}, false, {}},
        {"Twice", "Second", "paragraph", false, {}, {}, {}, true, {}},
        {"Char", "Character", "character", false, {}, {}, {}, false, {}},
        {"Plain", "Plain", "paragraph", false, {}, {}, {}, false, {}},
    };
    const page_break_styles breaks(styles);
    const std::vector<std::pair<std::string, bool>> rows = {
        {"Twice", true}, {"Char", true}, {"Plain", false}, {"Missing", true}, {"", true}};
    for (const auto& [id, expected] : rows) EXPECT_EQ(breaks.breaks(id), expected) << id;
    styles[0].page_break_before = false;
    const page_break_styles none_by_default(styles);
    EXPECT_FALSE(none_by_default.breaks("Char"));
    EXPECT_TRUE(none_by_default.breaks("Twice"));
}

// A style that only names its id and the style it is based on; "Says" styles have an outline
// level, which is what is looked for.
style chained(std::string id, std::string based_on) {
    style s;
    s.id = std::move(id);
    s.type = "paragraph";
    s.based_on = std::move(based_on);
    if (s.id.starts_with("Says")) s.outline_level = 0;
    return s;
}

TEST(nearest_based_on_each, follows_every_chain_whole_and_ends_each_loop) {
    std::vector<style> styles = {
        chained("Says", ""),
        chained("Alone", ""),
        chained("MissingBase", "Nowhere"),
        chained("LoopA", "LoopB"),
        chained("LoopB", "LoopA"),
        chained("IntoLoop", "LoopA"),
        chained("LoopC", "SaysInLoop"),
        chained("SaysInLoop", "LoopC"),
        chained("Self", "Self"),
        chained("SaysOver", "Says"),
        // Before the chain it is based on: known once that chain is.
        chained("OnTop", "Deep1"),
    };
    for (int i = 50; i >= 1; --i) {
        styles.push_back(
            chained("Deep" + std::to_string(i), i == 50 ? "Says" : "Deep" + std::to_string(i + 1)));
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Says", "Says"},
        {"Alone", ""},
        {"MissingBase", ""},
        {"LoopA", ""},
        {"LoopB", ""},
        {"IntoLoop", ""},
        {"LoopC", "SaysInLoop"},
        {"Self", ""},
        {"SaysOver", "SaysOver"},
        {"SaysInLoop", "SaysInLoop"},
        {"OnTop", "Says"},
        {"Deep1", "Says"},
        {"Deep50", "Says"},
    };
    const auto nearest =
        nearest_based_on_each(styles, [](const style& s) { return s.outline_level.has_value(); });
    ASSERT_EQ(nearest.size(), styles.size());
    for (const auto& [id, says] : expected) {
        const style* s = style_index(styles).find(id);
        ASSERT_NE(s, nullptr) << id;
        const style* found = nearest[static_cast<std::size_t>(s - styles.data())];
        EXPECT_EQ(found ? found->id : "", says) << id;
    }
}

TEST(heading_levels, follows_a_chain_of_any_length) {
    std::vector<style> styles = {chained("Says", "")};
    for (int i = 1; i <= 40; ++i) {
        styles.push_back(
            chained("Deep" + std::to_string(i), i == 1 ? "Says" : "Deep" + std::to_string(i - 1)));
    }
    const auto levels = heading_levels(styles);
    ASSERT_TRUE(levels.contains("Deep40"));
    EXPECT_EQ(levels.find("Deep40")->second, 1);
}

}  // namespace
}  // namespace quirelane::document
