#pragma once

#include <filesystem>

namespace quirelane::bench {

// The shape of one generated document: `headings` Heading 1 paragraphs, each followed by
// `elements_per_heading` body elements (text paragraphs, a small table every tenth), and
// `images` image parts of `image_bytes` incompressible bytes each, related from the main part.
// With `long_heading_runs`, the first heading is one paragraph of that many runs of
// `long_heading_run_words` words each. `section_ends` paragraphs that each end a section of their
// own (the letters of a mail merge) follow.
struct document_shape {
    int headings = 0;
    int elements_per_heading = 0;
    int images = 0;
    std::size_t image_bytes = 0;
    int long_heading_runs = 0;
    int long_heading_run_words = 0;
    int section_ends = 0;
};

// Writes a copy of the package `base` to `target` whose body is generated to `shape` and that
// holds the shape's image parts, declared in the content types. Every other part of `base` is
// copied with its compressed bytes unchanged. The same shape always gives the same parts.
// Throws std::runtime_error when it cannot.
void write_bench_document(const std::filesystem::path& base, const document_shape& shape,
                          const std::filesystem::path& target);

}  // namespace quirelane::bench
