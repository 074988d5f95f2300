#include "engine/title_builder.h"

#include <gtest/gtest.h>

#include "engine/output_naming.h"

namespace quirelane::engine {
namespace {

// A text given in pieces of every size, characters split between pieces included, names its
// part as the whole text does.
TEST(title_builder, gives_the_name_of_the_whole_text_whatever_its_pieces) {
    const std::vector<std::string> texts = {
        "Chapter 1: Introduction",
        "The the THE end",
        "  \u00a0Résumé\u2003d'été ",
        "İx ix Ǆ ǆ",
        "e\u0301t 😀 _a_",
        "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ x",
        "",
        "***",
        "a a a a a b a a c",
        std::string(90, 'w') + "\u00e9 tail",
        "a " + std::string(85, 'b') + "\u00fc c",
        "Chapter one of the book is long enough to name it \u00e9"};
    for (const std::string& text : texts) {
        for (std::size_t size = 1; size <= text.size() + 1; ++size) {
            title_builder builder;
            for (std::size_t at = 0; at < text.size(); at += size) {
                builder.add(std::string_view(text).substr(at, size));
            }
            EXPECT_EQ(builder.name(), clean_title(text)) << text << " in pieces of " << size;
        }
    }
}

TEST(title_builder, has_text_once_anything_but_white_space_came) {
    title_builder builder;
    builder.add(" \t\u00a0\u2003");
    EXPECT_FALSE(builder.has_text());
    builder.add("*");
    EXPECT_TRUE(builder.has_text());
    EXPECT_EQ(builder.name(), "");
}

// However long the text, a word that can no longer repeat a kept one is not held whole, and
// once the name has its 40 code points nothing more is kept.
TEST(title_builder, keeps_no_more_than_the_name_needs) {
    title_builder builder;
    builder.add(std::string(1 << 20, 'a'));
    builder.add(" b");
    EXPECT_EQ(builder.name(), std::string(40, 'a'));
    title_builder repeats;
    for (int i = 0; i < 100000; ++i) repeats.add("Loop loop LOOP ");
    repeats.add("end");
    EXPECT_EQ(repeats.name(), "Loop_end");
}

}  // namespace
}  // namespace quirelane::engine
