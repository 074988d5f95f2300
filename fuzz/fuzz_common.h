#pragma once

// What both fuzz targets share: a scratch folder per process and the whole user path on a file
// (list the styles, then split, as it is and standing alone, into a folder that is emptied after
// each run).

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "document/wordml/style_list.h"
#include "engine/run_receiver.h"
#include "engine/split_run.h"

namespace quirelane::fuzz {

// Stops a run after a few hundred elements, as the Stop button would, so that one input cannot
// write thousands of parts; this also exercises the stop path.
struct stopping_receiver : engine::run_receiver {
    explicit stopping_receiver(std::atomic<bool>& flag) : is_running(flag) {}
    std::atomic<bool>& is_running;
    int seen = 0;
    void progress(int) override {
        if (++seen == 300) is_running.store(false);
    }
    void finished(int) override {}
    void failed(const std::string&) override {}
};

// A folder under the temporary folder (or $QUIRELANE_FUZZ_SCRATCH), one per process.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        const char* base = std::getenv("QUIRELANE_FUZZ_SCRATCH");
        std::filesystem::path d = base ? base : std::filesystem::temp_directory_path();
        d /= "quirelane-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(d / "out");
        return d;
    }();
    return dir;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Empties the scratch output folder.
inline void clear_output() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(scratch() / "out", ec)) {
        std::filesystem::remove_all(e.path(), ec);
    }
}

// One run over `source` at `style` into the scratch output folder, emptied afterwards: a split,
// or with `dry_run` only the names. With `refuse`, a style the style list does not show (or
// breaks the body has none of) fails the run before anything is written, as a misspelt --style
// does.
// `adjust` may ask more of the request (levels, groups of pieces, names).
inline void run_once(const std::filesystem::path& source, const std::string& style, bool standalone,
                     bool dry_run = false, bool refuse = false,
                     std::optional<document::break_kind> breaks = std::nullopt,
                     const std::function<void(engine::run_request&)>& adjust = {}) {
    std::atomic<bool> is_running{true};
    stopping_receiver receiver(is_running);
    engine::run_request request{.source = source,
                                .style_names = {style},
                                .output_folder = [] { return scratch() / "out"; },
                                .is_running = is_running,
                                .receiver = receiver,
                                .standalone = standalone,
                                .breaks = breaks};
    if (adjust) adjust(request);
    if (refuse) {
        request.describe_refusal = [] { return std::optional<std::string>("not offered"); };
    }
    if (dry_run) {
        engine::name_parts(request, [](const std::string&) {});
    } else {
        engine::run_process(request);
    }
    clear_output();
}

// The user's paths through a package: list its styles, read their census, split it at the first
// listed style (or at Heading1) as it is and with every part standing alone (checked against the
// list, as a --style is), then ask a standalone run and a standalone dry run for a style no
// paragraph has, which end in their first pass; then split it
// at its section breaks standing alone and at its page breaks; then at its pages as last laid
// out, two a part, named from a pattern and the text a reader shows, and at its headings of
// levels 1 and 2 standing alone, named from a list. Nothing may escape as an exception: the
// runs never throw, and read_style_list only throws quirelane::error.
inline void split_package(const std::filesystem::path& source) {
    std::string style = "Heading1";
    try {
        const auto names = document::read_style_list(source);
        if (!names.empty()) style = names.front();
    } catch (const std::exception&) {
    }
    // The window reads the whole census, the breaks and the cuts with the names.
    try {
        (void)document::read_style_census(source);
    } catch (const std::exception&) {
    }
    run_once(source, style, false);
    // As the command line splits at a style it was given: checked against the list first.
    run_once(source, style, true, false, true);
    run_once(source, "No Such Style", true, false, true);
    run_once(source, "", true, true, true);
    run_once(source, "", true, false, true, document::break_kind::section);
    run_once(source, "", false, false, true, document::break_kind::page);
    run_once(source, "", false, false, true, document::break_kind::laid_out_page,
             [](engine::run_request& r) {
                 r.every = 2;
                 r.naming = {.match = "[0-9]+|\\p{Lu}\\w*", .visible = true};
             });
    run_once(source, "", true, false, true, document::break_kind::outline_level,
             [](engine::run_request& r) {
                 r.outline_level = 2;
                 r.naming = {.names = std::vector<std::string>{"one", "../two", ""}};
             });
}

}  // namespace quirelane::fuzz
