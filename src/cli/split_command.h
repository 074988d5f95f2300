#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "document/wordml/body_breaks.h"

namespace quirelane::cli {

// What the command line asked for.
struct split_options {
    // The styles to cut at, each --style in order; none: the first listed style.
    std::vector<std::string> styles;
    // The breaks to cut at instead of a style (--at).
    std::optional<document::break_kind> at;
    // At headings (--at level N), the lowest-ranked outline level cut at.
    int level = document::lowest_outline_level;
    // How many consecutive pieces go into one part (--every).
    std::size_t every = 1;
    // The file the parts' names are read from, one a line (--name-from).
    std::optional<std::string> name_from;
    // The regular expression whose first match in a part names it (--name-match).
    std::string name_match;
    // Whether parts are named from the text a reader shows (--names visible).
    bool names_visible = false;
    // Whether a folder given as a source is searched in its subfolders too (--recursive).
    bool recursive = false;
    std::string out = ".";
    bool list_styles = false;
    bool dry_run = false;
    bool standalone = false;
    // Moves the part files of an earlier split that a run does not write to the trash first.
    bool clean = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> sources;
};

// Parses argv (without the program name). Throws std::invalid_argument with the reason.
split_options parse_split_options(const std::vector<std::string>& args);

// Runs the command and returns its exit code: 0 done, 1 failed, 2 usage, 130 stopped.
int run_split_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quirelane::cli
