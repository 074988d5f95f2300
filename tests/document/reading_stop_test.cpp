// Stopping the long reads of a run: checking every entry and inflating the main part while it
// is parsed both ask whether to stop as they go, and a stop abandons the work at once instead
// of reading on to the end.

#include <gtest/gtest.h>

#include <random>

#include "document/error.h"
#include "document/package/entry_pipe.h"
#include "document/package/zip_package.h"
#include "support/hostile_fixtures.h"
#include "support/test_package.h"

namespace quirelane::document {
namespace {

using test::temp_dir;

// Bytes that deflate cannot shrink much.
std::string noise(std::size_t n) {
    std::mt19937 gen(7);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    return bytes;
}

// A package whose only entry holds 4 MiB and has a wrong CRC, found only at its end.
std::filesystem::path damaged_package(const temp_dir& dir) {
    std::vector<test::raw_entry> entries = {test::deflated_entry("big.bin", noise(4 << 20))};
    entries[0].crc ^= 1;
    test::write_bytes(dir / "big.zip", test::zip_archive(entries));
    return dir / "big.zip";
}

TEST(reading_stop, checking_the_entries_stops_when_asked_before_the_end) {
    temp_dir dir;
    const zip_package package = zip_package::open(damaged_package(dir));
    int asked = 0;
    EXPECT_THROW(package.verify_all([&asked] { return ++asked == 3; }), stopped);
    EXPECT_EQ(asked, 3);
    // Not stopped, it reads to the end and finds the damage.
    EXPECT_THROW(package.verify_all([] { return false; }), error);
}

TEST(reading_stop, inflating_beside_the_parser_stops_when_asked_before_the_end) {
    temp_dir dir;
    const zip_package package = zip_package::open(damaged_package(dir));
    const zip_entry& entry = *package.find("big.bin");
    int pieces = 0;
    const auto take_all = [&pieces](const piece_source& next) {
        std::string_view piece;
        while (next(piece)) ++pieces;
    };
    EXPECT_THROW(consume_while_inflating(package, entry, entry.size, take_all,
                                         [&pieces] { return pieces == 2; }),
                 stopped);
    EXPECT_EQ(pieces, 2);
    EXPECT_THROW(consume_while_inflating(package, entry, entry.size, take_all), error);
}

}  // namespace
}  // namespace quirelane::document
