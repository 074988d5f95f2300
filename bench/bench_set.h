#pragma once

#include <array>

#include "bench_documents.h"

namespace quirelane::bench {

// One document of the benchmark: its file name in the bench folder and its shape.
struct bench_document {
    const char* key;
    const char* file_name;
    document_shape shape;
};

// text-heavy: ~18 MB of main part in 2,000 parts; text-heavy-4k: the same body size in 4,000
// parts; media-heavy: 40 parts of 10 paragraphs and 20 MiB of images; one-part: ~220 MB of
// main part in a single part; long-heading: a heading paragraph of 25 MB of text in 3,000 runs
// and 20 short parts after it.
inline constexpr std::array<bench_document, 5> bench_documents() {
    return {{
        {"text", "text-heavy.docx", {2000, 25, 0, 0}},
        {"text-4k", "text-heavy-4k.docx", {4000, 12, 0, 0}},
        {"media", "media-heavy.docx", {40, 9, 20, 1024 * 1024}},
        {"one-part", "one-part.docx", {1, 600000, 0, 0}},
        {"long-heading", "long-heading.docx", {21, 10, 0, 0, 3000, 2000}},
    }};
}

// sections: 100,000 paragraphs that each end a section of their own, split at every section
// break, standing alone and not.
inline constexpr bench_document sections_document() {
    return {"sections", "sections.docx", {0, 0, 0, 0, 0, 0, 100000}};
}

}  // namespace quirelane::bench
