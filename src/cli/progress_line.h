#pragma once

#include <string>

namespace quirelane::cli {

// The progress bar drawn on a terminal `columns` wide: "[####      ] 42%", as wide as the
// terminal allows but never reaching its last column (where the cursor would wrap to a new line),
// the percentage alone where the bar does not fit, and nothing where not even that does.
std::string progress_line(int percent, int columns);

// The width of the terminal on `fd` right now; 0 when it is not a terminal or does not say.
int terminal_columns(int fd);

}  // namespace quirelane::cli
