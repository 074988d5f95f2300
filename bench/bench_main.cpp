// quirelane-bench SPLIT DIR [ROUNDS]: measures the program SPLIT (quirelane-split) on the
// documents quirelane-bench-documents wrote into DIR, and the floor each is held against, in the
// same run. Prints the best of ROUNDS (default 3) figures, then the ratios, one a line.
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench_set.h"
#include "child_process.h"
#include "floor_work.h"

namespace fs = std::filesystem;
namespace qb = quirelane::bench;

namespace {

// Set once from the command line before any measuring starts; both measuring functions read it.
int rounds = 3;
constexpr const char* main_part = "word/document.xml";
// The floor's printed label spells this level out as "-6", so the two have to change together.
constexpr int writer_deflate_level = 6;
constexpr double mib = 1024.0 * 1024.0;
// Only decides whether a line is marked as over the goal; it does not affect the exit code.
constexpr double memory_goal_mib = 64;

// What one document cost. The part count and output size come from the last round, while the two
// measurements are the best over all rounds.
struct result {
    int parts = 0;
    double main_part_mib = 0;
    double output_mib = 0;
    qb::measurement split;
    qb::measurement floor;
};

// Also works when the folder does not exist yet, since remove_all treats a missing path as nothing
// to remove.
void empty_folder(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

// Reads the size from the archive's directory, so nothing is inflated. The archive is discarded
// before the result is checked, which releases it on the failing path too; `st` is a plain copy
// and stays usable.
std::uint64_t inflated_size(const fs::path& archive, const char* entry) {
    int code = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (!zip) throw std::runtime_error("cannot open " + archive.string());
    zip_stat_t st;
    zip_stat_init(&st);
    const int rc = zip_stat(zip, entry, 0, &st);
    zip_discard(zip);
    if (rc != 0) throw std::runtime_error(archive.string() + " has no " + entry);
    return st.size;
}

// The order of directory entries is unspecified. That does no harm here, because the sizes are
// only counted, summed and used to write files of the same lengths.
std::vector<std::uintmax_t> file_sizes(const fs::path& folder) {
    std::vector<std::uintmax_t> sizes;
    for (const auto& e : fs::directory_iterator(folder)) sizes.push_back(e.file_size());
    return sizes;
}

// The note follows the figures directly, so it has to bring its own leading spaces.
void print_line(const char* label, const qb::measurement& m, const char* note) {
    std::printf("  %-12s wall %7.3f s  cpu %7.3f s  peak %7.1f MiB%s\n", label, m.wall_seconds,
                m.cpu_seconds, m.peak_megabytes, note);
}

// The options that cut at Heading 1, and those that cut at every section break.
const std::vector<std::string> at_heading = {"--style", "Heading 1"};
const std::vector<std::string> at_section_breaks = {"--at", "section-break"};

// Splits the document where `cut` says (at Heading 1 unless told), with `option` when there is
// one, and does its floor work, alternately, `rounds` times each.
result measure_split(const fs::path& split, const fs::path& dir, const qb::bench_document& d,
                     const std::string& option = {},
                     const std::vector<std::string>& cut = at_heading) {
    const fs::path source = dir / d.file_name;
    const std::string key = std::string(d.key) + option;
    const fs::path out = dir / ("out-" + key);
    const fs::path floor_out = dir / ("floor-" + key);
    const bool media = d.shape.images > 0;

    result r;
    r.main_part_mib = static_cast<double>(inflated_size(source, main_part)) / mib;
    std::vector<qb::measurement> splits;
    std::vector<qb::measurement> floors;
    std::vector<std::uintmax_t> sizes;
    for (int round = 0; round < rounds; ++round) {
        empty_folder(out);
        std::vector<std::string> command = {split.string()};
        command.insert(command.end(), cut.begin(), cut.end());
        if (!option.empty()) command.push_back(option);
        command.insert(command.end(), {"--out", out.string(), source.string()});
        splits.push_back(qb::run_program(command));
        sizes = file_sizes(out);

        empty_folder(floor_out);
        const int copies = static_cast<int>(sizes.size());
        floors.push_back(qb::run_forked([&] {
            if (media) {
                qb::copy_file_n_times(source, floor_out, copies);
            } else {
                qb::inflate_and_deflate_entry(source, main_part, writer_deflate_level);
                qb::write_files(floor_out, sizes);
            }
        }));
    }
    fs::remove_all(out);
    fs::remove_all(floor_out);

    r.parts = static_cast<int>(sizes.size());
    std::uintmax_t total = 0;
    for (auto s : sizes) total += s;
    r.output_mib = static_cast<double>(total) / mib;
    r.split = qb::best_of(splits);
    r.floor = qb::best_of(floors);

    std::string options;
    if (cut != at_heading) {
        for (const auto& o : cut) options += " " + o;
    }
    if (!option.empty()) options += " " + option;
    std::printf("%s%s: %d parts, main part %.1f MiB inflated, source %.1f MiB, outputs %.1f MiB\n",
                d.file_name, options.c_str(), r.parts, r.main_part_mib,
                static_cast<double>(fs::file_size(source)) / mib, r.output_mib);
    print_line("split", r.split, "");
    print_line("floor", r.floor,
               media ? "  (copy the source once per part)"
                     : "  (inflate + deflate -6 the main part, write the outputs' bytes)");
    std::fflush(stdout);
    return r;
}

struct list_result {
    qb::measurement list;
    qb::measurement inflate;
};

// Listing styles writes no parts, so its floor is only inflating the main part. The two alternate
// as in measure_split.
list_result measure_list_styles(const fs::path& split, const fs::path& source) {
    std::vector<qb::measurement> lists;
    std::vector<qb::measurement> inflates;
    for (int round = 0; round < rounds; ++round) {
        lists.push_back(qb::run_program({split.string(), "--list-styles", source.string()}));
        inflates.push_back(qb::run_forked([&] { qb::inflate_entry(source, main_part); }));
    }
    list_result r{qb::best_of(lists), qb::best_of(inflates)};
    // The temporary path from filename() lives until the printf call ends, so its pointer stays
    // valid.
    std::printf("%s --list-styles\n", source.filename().c_str());
    print_line("list-styles", r.list, "");
    print_line("inflate", r.inflate, "  (inflate the main part)");
    return r;
}

// Divides the first measurement by the second: 3.0 s against 1.5 s prints 2.00, and a value near 1
// means the program is close to its floor.
void print_ratio(const char* name, const qb::measurement& a, const qb::measurement& b) {
    std::printf("ratio %s = %.2f (cpu %.2f)\n", name, a.wall_seconds / b.wall_seconds,
                a.cpu_seconds / b.cpu_seconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: quirelane-bench SPLIT DIR [ROUNDS]\n";
        return 2;
    }
    if (argc == 4) {
        rounds = std::atoi(argv[3]);
        if (rounds < 1) {
            std::cerr << "quirelane-bench: ROUNDS must be a whole number of at least 1\n";
            return 2;
        }
    }
    const fs::path split = fs::absolute(argv[1]);
    const fs::path dir = argv[2];
    try {
        std::printf("quirelane-split benchmark: best of %d runs each, split and floor alternated\n",
                    rounds);
        std::map<std::string, result> results;
        for (const qb::bench_document& d : qb::bench_documents()) {
            results[d.key] = measure_split(split, dir, d);
        }
        // A standalone split of the text-heavy document, held against the same kind of floor.
        const qb::bench_document text_document = qb::bench_documents()[0];
        const result standalone = measure_split(split, dir, text_document, "--standalone");
        // A mail merge's letters, split at every section break, standing alone and not.
        const qb::bench_document sections = qb::sections_document();
        const result at_breaks = measure_split(split, dir, sections, {}, at_section_breaks);
        const result standalone_at_breaks =
            measure_split(split, dir, sections, "--standalone", at_section_breaks);
        const list_result listing = measure_list_styles(split, dir / "text-heavy.docx");

        std::printf("peak memory (goal: under %.0f MiB for any document)\n", memory_goal_mib);
        const auto print_peak = [](const std::string& label, const result& r) {
            std::printf("  %-45s %7.1f MiB for a main part of %7.1f MiB%s\n", label.c_str(),
                        r.split.peak_megabytes, r.main_part_mib,
                        r.split.peak_megabytes < memory_goal_mib ? "" : "  (over the goal)");
        };
        for (const qb::bench_document& d : qb::bench_documents()) {
            print_peak(d.file_name, results[d.key]);
        }
        print_peak(std::string(text_document.file_name) + " --standalone", standalone);
        print_peak(std::string(sections.file_name) + " at section breaks", at_breaks);
        print_peak(std::string(sections.file_name) + " at section breaks --standalone",
                   standalone_at_breaks);

        const result& text = results["text"];
        const result& text_4k = results["text-4k"];
        std::printf(
            "scaling (same body, %d -> %d parts): split wall x%.2f, cpu x%.2f; "
            "floor wall x%.2f; output bytes x%.2f\n",
            text.parts, text_4k.parts, text_4k.split.wall_seconds / text.split.wall_seconds,
            text_4k.split.cpu_seconds / text.split.cpu_seconds,
            text_4k.floor.wall_seconds / text.floor.wall_seconds,
            text_4k.output_mib / text.output_mib);
        print_ratio("text-4k", text_4k.split, text_4k.floor);

        print_ratio("media", results["media"].split, results["media"].floor);
        print_ratio("one-part", results["one-part"].split, results["one-part"].floor);
        print_ratio("long-heading", results["long-heading"].split, results["long-heading"].floor);
        print_ratio("text", text.split, text.floor);
        print_ratio("text --standalone", standalone.split, standalone.floor);
        print_ratio("sections", at_breaks.split, at_breaks.floor);
        print_ratio("sections --standalone", standalone_at_breaks.split,
                    standalone_at_breaks.floor);
        print_ratio("list-styles", listing.list, listing.inflate);
    } catch (const std::exception& e) {
        std::cerr << "quirelane-bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
