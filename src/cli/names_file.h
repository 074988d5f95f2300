#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quirelane::cli {

// The names of the parts as a names file gives them (UTF-8; a byte order mark and CR LF line
// ends are no part of them, nor are the empty lines after the last name). A plain file holds one
// name a line. A file whose name ends in ".csv" (case aside) is read as the list a mail merge
// reads: its first row names the fields and is no name, and each later record gives its first
// field, with quotes as CSV has them ("a ""b""" for a "b", a line end inside quotes kept).
// None, with `why` set, when the file cannot be read.
std::optional<std::vector<std::string>> read_names_file(const std::string& path, std::string& why);

// The names in `text`, read as a file named `path` would be.
std::vector<std::string> names_in(const std::string& path, std::string text);

}  // namespace quirelane::cli
