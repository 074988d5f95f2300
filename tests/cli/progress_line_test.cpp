// The terminal's progress bar keeps to one line whatever the terminal's width.

#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace quirelane::cli {
namespace {

struct line_case {
    int percent;
    int columns;
    std::string line;
};

TEST(progress_line, fits_the_terminal_and_leaves_its_last_column_empty) {
    for (const line_case& c :
         std::vector<line_case>{{42, 80, "[############                  ] 42%"},
                                {100, 80, "[##############################] 100%"},
                                {0, 80, "[                              ] 0%"},
                                {50, 20, "[######       ] 50%"},  // 19 characters in 20 columns
                                {50, 12, "[##   ] 50%"},          // the narrowest bar
                                {50, 11, "50%"},                  // no room for a bar
                                {100, 5, "100%"},
                                {100, 4, ""},  // not even the number
                                {7, 0, ""},    // a terminal that gives no width
                                {150, 80, "[##############################] 100%"}}) {
        const std::string line = progress_line(c.percent, c.columns);
        EXPECT_EQ(line, c.line) << c.percent << "% in " << c.columns << " columns";
        if (c.columns > 0) {
            EXPECT_LT(line.size(), static_cast<std::size_t>(c.columns));
        }
    }
}

}  // namespace
}  // namespace quirelane::cli
