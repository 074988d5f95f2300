#pragma once

#include <cstdint>

// The bounds that keep a hostile package from exhausting memory or time. All of them live here.
namespace quirelane::document::limits {

inline constexpr std::uint64_t mib = 1024ull * 1024ull;

// XML parts we parse (main part, styles, relationships, content types) are held in memory whole,
// along with their tree; real documents stay far below this (a 2,000-page book is ~30 MiB).
inline constexpr std::uint64_t max_parsed_part_bytes = 256 * mib;

// Deflate cannot legitimately exceed ~1032:1; a higher ratio on an entry of real size is a bomb.
// Small entries are exempt: a few KiB of repeated bytes compress further than that in real files.
inline constexpr std::uint64_t max_compression_ratio = 1000;
inline constexpr std::uint64_t ratio_exempt_bytes = 1 * mib;

// The inflated size of the whole package; every entry is inflated once per run to verify it.
inline constexpr std::uint64_t max_package_inflated_bytes = 4096 * mib;

// Element nesting in a parsed part: libxml2's own limit when it builds a tree without
// XML_PARSE_HUGE (which is never used); a streamed part is held to the same. Entity expansion has
// no limit of its own because no part may declare entities: every DTD is refused.
inline constexpr unsigned max_element_depth = 256;

}  // namespace quirelane::document::limits
