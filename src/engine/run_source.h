#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "document/wordml_document.h"

namespace quirelane::engine {

// One child element of the source's w:body, as every part that holds it writes it.
struct body_element {
    // The element serialised, every w:sectPr in it already made continuous.
    std::string xml;
    // A paragraph whose first style reference is the run's style id: it opens a part.
    bool is_cut = false;
    // A w:sectPr standing directly in the body.
    bool is_section_properties = false;
    // The paragraph's character data, white space stripped, for the paragraphs that may still
    // name their part: from each cut (and the body's start) up to the first non-empty one. Empty
    // for every other element.
    std::string title_text;
};

// What a run reads of its source, once: the document with its body emptied, and the body's
// elements in document order.
struct run_source {
    document::wordml_document document;
    std::vector<body_element> elements;
};

// Opens the document at `path` and reads its body for a run that cuts at the style named
// `target_style_name`. The body is streamed: its tree is never built whole. Throws
// quirelane::error when the document cannot be read, quirelane::stopped once `stop` says so.
run_source read_run_source(const std::filesystem::path& path, const std::string& target_style_name,
                           const stop_request& stop = {});

}  // namespace quirelane::engine
