#pragma once

#include <cstdint>

// The records of a zip archive that the local-name check reads itself, as the zip application
// note (APPNOTE.TXT) lays them out: each record's signature, its fixed size and the offsets of
// the fields read, all little-endian.
namespace quirelane::document::zip_records {

// End of central directory record (section 4.3.16).
namespace end_of_directory {
inline constexpr std::uint32_t signature = 0x06054b50;
inline constexpr std::uint64_t size = 22;
inline constexpr int entry_count = 10;       // 2 bytes: entries in the whole directory
inline constexpr int directory_size = 12;    // 4 bytes
inline constexpr int directory_offset = 16;  // 4 bytes
inline constexpr int comment_length = 20;    // 2 bytes
// How far before the end of the file a record is looked for when it is not last: the record
// with the longest comment it can hold.
inline constexpr std::uint64_t search_window = 0xFFFF + size;
}  // namespace end_of_directory

// Zip64 end of central directory locator (4.3.15), just before the end record.
namespace zip64_locator {
inline constexpr std::uint32_t signature = 0x07064b50;
inline constexpr std::uint64_t size = 20;
inline constexpr int record_offset = 8;  // 8 bytes: where the zip64 end record starts
}  // namespace zip64_locator

// Zip64 end of central directory record (4.3.14).
namespace zip64_end_of_directory {
inline constexpr std::uint32_t signature = 0x06064b50;
inline constexpr std::uint64_t size = 56;
inline constexpr int entry_count = 32;       // 8 bytes
inline constexpr int directory_size = 40;    // 8 bytes
inline constexpr int directory_offset = 48;  // 8 bytes
}  // namespace zip64_end_of_directory

// Central directory file header (4.3.12).
namespace central_header {
inline constexpr std::uint32_t signature = 0x02014b50;
inline constexpr std::uint64_t size = 46;
inline constexpr int compressed_size = 20;      // 4 bytes
inline constexpr int uncompressed_size = 24;    // 4 bytes
inline constexpr int name_length = 28;          // 2 bytes
inline constexpr int extra_length = 30;         // 2 bytes
inline constexpr int comment_length = 32;       // 2 bytes
inline constexpr int local_header_offset = 42;  // 4 bytes
}  // namespace central_header

// Local file header (4.3.7); the name follows it.
namespace local_header {
inline constexpr std::uint32_t signature = 0x04034b50;
inline constexpr std::uint64_t size = 30;
inline constexpr int name_length = 26;  // 2 bytes
}  // namespace local_header

// The zip64 extended information extra field (4.5.3): the inflated size, the stored size and
// the local header's offset, each present only when its 32-bit field holds all ones.
namespace zip64_extra {
inline constexpr std::uint16_t id = 0x0001;
inline constexpr std::uint64_t header_size = 4;  // id and length, 2 bytes each
}  // namespace zip64_extra

// A 16- or 32-bit field that holds all ones says: the value is in a zip64 record.
inline constexpr std::uint64_t zip64_marker_16 = 0xFFFF;
inline constexpr std::uint64_t zip64_marker_32 = 0xFFFFFFFF;

}  // namespace quirelane::document::zip_records
