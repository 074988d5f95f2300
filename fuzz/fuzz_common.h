#pragma once

// What both fuzz targets share: a scratch folder per process and the whole user path on a file
// (list the styles, then split into a folder that is emptied after each input).

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/style_list.h"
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

// Lists the styles of the package at `source`, then splits it at the first listed style (or at
// Heading1) into the scratch output folder, which is emptied afterwards. Nothing may escape as
// an exception: run_process never throws, and read_style_list only throws quirelane::error.
inline void split_package(const std::filesystem::path& source) {
    std::string style = "Heading1";
    try {
        const auto names = document::read_style_list(source);
        if (!names.empty()) style = names.front();
    } catch (const std::exception&) {
    }
    std::atomic<bool> is_running{true};
    stopping_receiver receiver(is_running);
    engine::run_process({.source = source,
                         .style_name = style,
                         .output_folder = [] { return scratch() / "out"; },
                         .is_running = is_running,
                         .receiver = receiver});

    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(scratch() / "out", ec)) {
        std::filesystem::remove_all(e.path(), ec);
    }
}

}  // namespace quirelane::fuzz
