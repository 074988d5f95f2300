#include "cli/progress_line.h"

#include <algorithm>

namespace quirelane::cli {
namespace {

// The bar is never wider than this, however wide the terminal.
constexpr int widest_bar = 30;
// The narrowest bar worth drawing beside its percentage.
constexpr int narrowest_bar = 5;

}  // namespace

std::string progress_line(int percent, int columns) {
    percent = std::clamp(percent, 0, 100);
    const std::string number = std::to_string(percent) + "%";
    // The last column stays empty: a character there moves the cursor to the next line on some
    // terminals, and the next redraw would leave the line behind.
    const int room = columns - 1;
    const int bar = std::min(widest_bar, room - 3 - static_cast<int>(number.size()));
    if (bar >= narrowest_bar) {
        const int filled = percent * bar / 100;
        return "[" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(bar - filled), ' ') + "] " + number;
    }
    if (static_cast<int>(number.size()) <= room) return number;
    return {};
}

}  // namespace quirelane::cli
