#pragma once

#include <string>
#include <string_view>

namespace quirelane::engine {

class title_builder;

// Turns a title into a file-name-safe name: its words (runs of Unicode letters, numbers and
// "_"), each repeated word dropped regardless of case, joined by "_", cut to 40 code points.
std::string clean_title(std::string_view title);

// "07_Name.docx": the part number padded to two digits, "_", the name, the extension (".docx", or
// the source's own: ".docm", ".dotx", ".dotm").
std::string part_file_name(int counter, std::string_view safe_name,
                           std::string_view extension = ".docx");

// The name a part is saved under: clean_title of its title text, or "Section_<counter>".
std::string part_safe_name(std::string_view title_text, int counter);
std::string part_safe_name(const title_builder& title, int counter);

}  // namespace quirelane::engine
