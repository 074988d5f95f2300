// Counting list items as word processors do, at the edges of the numbers a list may hold.

#include "document/wordml/numbering.h"

#include <gtest/gtest.h>

#include <climits>

#include "document/xml/xml_parser.h"
#include "support/test_package.h"

namespace quirelane::document {
namespace {

TEST(counted_on, stops_at_the_largest_int_instead_of_wrapping) {
    struct count_case {
        int value;
        long long steps;
        int expected;
    };
    for (const auto& c : std::vector<count_case>{{1, 1, 2},
                                                 {-5, 3, -2},
                                                 {INT_MAX - 1, 1, INT_MAX},
                                                 {INT_MAX, 1, INT_MAX},
                                                 {INT_MAX - 2, 1000, INT_MAX},
                                                 {INT_MIN, 1, INT_MIN + 1}}) {
        EXPECT_EQ(counted_on(c.value, c.steps), c.expected) << c.value << " + " << c.steps;
    }
}

// A list that starts at the largest number a w:start holds counts on at it: its items never show
// a negative number, and what it would show next stays there too.
TEST(list_counter, a_list_started_at_the_largest_int_stays_there) {
    const std::string w = test::w_ns;
    const auto part = parse_xml("<w:numbering xmlns:w=\"" + w +
                                    "\"><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\">"
                                    "<w:start w:val=\"2147483647\"/></w:lvl></w:abstractNum>"
                                    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                                    "</w:numbering>",
                                "numbering.xml");
    const auto definitions = numbering_definitions::read(part.get(), w, {});
    list_counter counter(definitions);
    const list_item item{"1", 0};
    EXPECT_EQ(counter.next(item, 0), INT_MAX);
    EXPECT_EQ(counter.count(item), INT_MAX);
    EXPECT_EQ(counter.count(item), INT_MAX);
    EXPECT_EQ(counter.next(item, 0), INT_MAX);
    EXPECT_EQ(counter.shown(item, 0), INT_MAX);
}

}  // namespace
}  // namespace quirelane::document
