// Texts kept by their place, in memory while small and in a temporary file past the bound.

#include "document/package/text_store.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quirelane::document {
namespace {

TEST(text_store, gives_back_each_text_in_memory_and_past_the_bound) {
    for (const std::uint64_t bound : {std::uint64_t{1} << 20, std::uint64_t{10}}) {
        text_store store(bound);
        std::vector<std::pair<text_store::place, std::string>> kept;
        for (int i = 0; i < 200; ++i) {
            std::string text(static_cast<std::size_t>(i % 7), 'a' + static_cast<char>(i % 26));
            text += std::to_string(i);
            kept.emplace_back(store.add(text), text);
        }
        store.seal();
        // Read from several threads at once, as parts are written.
        std::vector<std::thread> readers;
        std::vector<int> wrong(4, 0);
        for (int t = 0; t < 4; ++t) {
            readers.emplace_back([&, t] {
                for (const auto& [place, text] : kept) {
                    if (store.text(place) != text) ++wrong[static_cast<std::size_t>(t)];
                }
            });
        }
        for (auto& r : readers) r.join();
        EXPECT_EQ(wrong, std::vector<int>(4, 0)) << "bound " << bound;
        std::string both = "x";
        store.append_to(both, kept[3].first);
        EXPECT_EQ(both, "x" + kept[3].second);
        // Texts added one after another read as one.
        const text_store::place run{kept[5].first.offset,
                                    kept[5].first.size + kept[6].first.size + kept[7].first.size};
        EXPECT_EQ(store.text(run), kept[5].second + kept[6].second + kept[7].second);
    }
}

}  // namespace
}  // namespace quirelane::document
