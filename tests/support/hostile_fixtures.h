#pragma once

// Byte-exact zip archives for the hostile-input tests: every header field can be set, so that
// broken, crafted and unusual packages can be built in memory without any tool. Declared sizes
// are only numbers in the headers, so a bomb needs no large file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quirelane::test {

// One entry as it will be written. Defaults describe a consistent entry; tests change fields.
struct raw_entry {
    std::string name;          // in the central directory
    std::string local_name;    // in the local header; empty means `name`
    std::string data;          // the bytes stored after the local header
    std::uint16_t method = 0;  // 0 stored, 8 deflate, 14 LZMA, ...
    std::uint16_t flags = 0;   // bit 0 encrypted, bit 3 data descriptor, bit 11 UTF-8
    std::uint32_t crc = 0;
    std::uint64_t size = 0;             // declared inflated size
    std::uint64_t compressed_size = 0;  // declared stored size
    bool zip64 = false;                 // sizes in a zip64 extra field (0xFFFFFFFF in the headers)
    std::string extra;                  // more extra fields, in both headers
};

std::uint32_t crc32_of(const std::string& bytes);
std::string deflate_raw(const std::string& bytes);

// A stored or deflated entry of `content`, with its true CRC and sizes.
raw_entry stored_entry(const std::string& name, const std::string& content);
raw_entry deflated_entry(const std::string& name, const std::string& content);

// The bytes of a zip archive of `entries` in order: local headers, data (and a data descriptor
// after each entry that has flag bit 3), central directory, end record. With `zip64_end`, the
// zip64 end record and locator precede the end record.
std::string zip_archive(const std::vector<raw_entry>& entries, bool zip64_end = false);

// The entries of a minimal WordprocessingML package whose main part is `main_part_name` holding
// `main_part` (content types, package relationships, main-part relationships to a styles part
// declaring Normal and Heading1, the main part, the styles part), all deflated.
std::vector<raw_entry> docx_entries(const std::string& main_part,
                                    const std::string& main_part_name = "word/document.xml");

// The entry named `name` in `entries`; throws when there is none.
raw_entry& entry_named(std::vector<raw_entry>& entries, const std::string& name);

void write_bytes(const std::filesystem::path& path, const std::string& bytes);

// A hostile or unusual package and the words its failure description must hold, or empty when
// the package must open and split.
struct hostile_fixture {
    std::string name;
    std::string bytes;
    std::vector<std::string> expected;  // all must appear in the description, in order
};

// Test parameters print as their names.
inline void PrintTo(const hostile_fixture& f, std::ostream* os) { *os << f.name; }

// Every package of the hostile-input tests, one per case (small: none is larger than a few MiB).
std::vector<hostile_fixture> refused_packages();
std::vector<hostile_fixture> refused_xml();
std::vector<hostile_fixture> accepted_packages();

// What the user sees for one package: the styles listed (or the failure), the window's census
// of them (or its failure), then a run at Heading1 into an empty output folder (the failure, or
// the number of parts), the files in that folder afterwards, and whether the source's bytes are
// the same as before.
struct split_outcome {
    std::optional<std::string> styles_error;
    std::optional<std::string> census_error;
    std::optional<std::string> run_error;
    std::optional<int> parts;
    std::vector<std::string> written;
    bool source_unchanged = false;
};
split_outcome split_bytes(const std::filesystem::path& folder, const std::string& bytes);

// Whether `text` starts with words[0] and holds the other words after it, in order. A word may
// be given as alternatives, "a|b", where library versions word a fault differently.
bool says_in_order(const std::string& text, const std::vector<std::string>& words);

}  // namespace quirelane::test
