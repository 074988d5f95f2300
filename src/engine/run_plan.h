#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "document/error.h"
#include "document/wordml_document.h"

namespace quirelane::engine {

// One part of a run: where it begins among the body's elements and the file it is saved as.
struct planned_part {
    std::size_t first_element = 0;
    std::string file_name;
};

// What a run learns of its source's body before it writes anything, in one pass that keeps no
// element but the body's own section properties.
struct body_plan {
    // The number of the body's elements.
    std::size_t total = 0;
    // The parts in order: part k holds the elements from its first to the next part's first.
    std::vector<planned_part> parts;
    // The body's own w:sectPr elements (normally one, the last), each made continuous and
    // serialised, in order.
    std::vector<std::string> body_section_properties;
};

// The plan of a run with the document it was made from.
struct run_plan {
    // The document, its body empty: the rest of the main part, the package and the styles.
    document::wordml_document document;
    body_plan body;
};

// Reads the package's main part once for a run that cuts before every body-level paragraph
// whose first style reference is `target_id`, naming each part from its first paragraph with
// text. Throws quirelane::error when the document cannot be read, quirelane::stopped once
// `stop` says so.
run_plan plan_run(document::wordml_package package, const std::string& target_id,
                  const stop_request& stop);

}  // namespace quirelane::engine
