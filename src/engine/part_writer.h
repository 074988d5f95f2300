#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/file_operations.h"
#include "document/main_part_template.h"
#include "engine/run_source.h"

namespace quirelane::engine {

// Writes the parts of one run. Every part is a copy of the run's source package whose main part
// holds a batch of the source's body elements in its body, followed by the source's body-level
// section properties, with every section made continuous. Built once per run; the source must
// outlive it.
class part_writer {
  public:
    explicit part_writer(const run_source& source);

    // The text of the first paragraph of the batch that has any once white space is stripped;
    // tables and other non-paragraph elements are skipped. Empty when there is none. The batch
    // runs from a cut, or the body's start, as the run cuts it.
    std::string title_text(std::span<const body_element> elements_to_copy) const;

    // The file name the batch is saved under as part number `counter`.
    std::string file_name(std::span<const body_element> elements_to_copy, int counter) const;

    // Writes the part into `folder` through `files` and returns its path. Throws
    // quirelane::error when it cannot.
    std::filesystem::path save_part(
        std::span<const body_element> elements_to_copy, int counter,
        const std::filesystem::path& folder,
        document::file_operations& files = document::system_file_operations()) const;

  private:
    const run_source& source_;
    document::main_part_template template_;
    std::vector<std::string_view> body_section_properties_;
};

}  // namespace quirelane::engine
