#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quirelane::bench {

// The work a split cannot avoid, done as plainly as possible, to hold the split against.

// Copies the file `source` into `folder` `copies` times, by read and write.
void copy_file_n_times(const std::filesystem::path& source, const std::filesystem::path& folder,
                       int copies);

// Inflates the entry `entry` of the zip archive `archive` to its end; returns its size.
std::uint64_t inflate_entry(const std::filesystem::path& archive, const std::string& entry);

// Inflates the entry and deflates it again, raw, at zlib `level` as libzip's writer does;
// returns the deflated size.
std::uint64_t inflate_and_deflate_entry(const std::filesystem::path& archive,
                                        const std::string& entry, int level);

// Writes one file into `folder` for each size in `sizes`, of that many bytes.
void write_files(const std::filesystem::path& folder, const std::vector<std::uintmax_t>& sizes);

}  // namespace quirelane::bench
