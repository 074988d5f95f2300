#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/package/file_operations.h"
#include "document/wordml/body_breaks.h"
#include "engine/part_naming.h"
#include "engine/run_receiver.h"

namespace quirelane::engine {

// Everything one split run needs, and nothing of whoever asks for it. The referenced flag and
// receiver must outlive the run.
struct run_request {
    // The source document; opened once, when the run starts.
    std::filesystem::path source;
    // The display names of the styles to cut at: a paragraph of any of them begins a part. An
    // empty name cuts nowhere but at a style of empty id. Unused when the run cuts at breaks.
    std::vector<std::string> style_names;
    // The folder a part goes to, asked for each part as it is written (the command line makes
    // the folder when the first part needs it). The window gives the folder chosen when the run
    // started, so that every part of a run lands in one folder.
    std::function<std::filesystem::path()> output_folder;
    // Cleared from outside to stop the run before its next element; the run only reads it.
    const std::atomic<bool>& is_running;
    // Told of the run's progress and its end, on the run's own thread.
    run_receiver& receiver;
    // The file operations that writing a part makes; with more than one writer they are called
    // from several threads at once.
    document::file_operations& files = document::system_file_operations();
    // Whether each part is made to stand on its own: its numbers continue where they stood in
    // the source, it takes its own section's page setup, and markers whose other end went to
    // another part are left out. Off, a part is the source with only its body changed.
    bool standalone = false;
    // Files no part may be written over beside the source, such as the other sources of one
    // command, those split before and those still to be read: each as its path names it when
    // the run starts, and that path, whatever stands there later.
    std::vector<std::filesystem::path> kept_files = {};
    // How many parts may be written at once, each on a thread of its own; 0 for one per core.
    std::size_t writers = 0;
    // When set, a run at what the document does not offer is asked about, on the run's thread
    // and only then, before anything is written: at styles, when one of the names is not on the
    // style list (no paragraph standing in the body has it in its own properties, as
    // document::style_census lists them); at breaks, when the body has none. It gives the
    // description to fail the run with, or none to go on.
    std::function<std::optional<std::string>()> describe_refusal = {};
    // When set, the run cuts at every break of this kind instead of at a style: after each
    // paragraph that ends a section, before each paragraph that starts a page, before each
    // element a page began in when the document was last laid out, or before each heading.
    std::optional<document::break_kind> breaks = std::nullopt;
    // At headings, the lowest-ranked outline level cut at: 1 for the top level alone, 2 for
    // levels 1 and 2, ... 9.
    int outline_level = document::lowest_outline_level;
    // How many consecutive pieces the cuts make go into one part.
    std::size_t every = 1;
    // How the parts are named, if not from their first paragraphs with text.
    part_naming naming = {};
};

}  // namespace quirelane::engine
