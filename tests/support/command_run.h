#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/split_command.h"

namespace quirelane::test {

// What one quirelane-split command did: its exit code and what it printed on each stream.
struct command_result {
    int code;
    std::string out;
    std::string err;
};

// Runs the command line's command with `args` (without the program's name), in this process.
inline command_result run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = cli::run_split_command(args, out, err);
    return {code, out.str(), err.str()};
}

}  // namespace quirelane::test
