#pragma once

#include <string>
#include <vector>

namespace quirelane::cli {

// The command's arguments after the program's name, as UTF-8: on Linux and macOS the bytes
// `argv` holds; on Windows the wide command line (argv is in the ANSI code page there, which
// turns a name in another script into '?'), with the console set to show UTF-8.
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace quirelane::cli
