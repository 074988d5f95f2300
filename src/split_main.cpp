// quirelane-split: the splitting engine from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "cli/split_command.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return quirelane::cli::run_split_command(args, std::cout, std::cerr);
}
