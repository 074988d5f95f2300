#pragma once

#include <string>
#include <string_view>

namespace quirelane::engine {

// Turns a title into a file-name-safe name: its words (runs of Unicode letters, numbers and
// "_"), each repeated word dropped regardless of case, joined by "_", cut to 40 code points.
std::string clean_title(std::string_view title);

// "07_Name.docx": the part number padded to two digits, "_", the name, ".docx".
std::string part_file_name(int counter, std::string_view safe_name);

// The name a part is saved under: clean_title of its title text, or "Section_<counter>".
std::string part_safe_name(std::string_view title_text, int counter);

// `text` without leading and trailing Unicode white space (the no-break space included).
std::string strip_white_space(std::string_view text);

}  // namespace quirelane::engine
