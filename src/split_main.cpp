// quirelane-split: the splitting engine from the command line.
#include <iostream>

#include "cli/command_line.h"
#include "cli/split_command.h"

int main(int argc, char** argv) {
    return quirelane::cli::run_split_command(quirelane::cli::command_line_arguments(argc, argv),
                                             std::cout, std::cerr);
}
