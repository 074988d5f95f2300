#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "document/main_part_template.h"
#include "document/wordml_document.h"
#include "engine/app_state.h"

namespace quirelane::engine {

// Writes the parts of one run. Every part is a copy of the run's source package whose main part
// holds the batch's elements in its body, followed by the source's body-level section
// properties, with every section made continuous. Built once per run from the run's document;
// the document must outlive it.
class part_writer {
public:
    explicit part_writer(const document::wordml_document& source);

    // The text of the first paragraph of the batch that has any once white space is stripped;
    // tables and other non-paragraph elements are skipped. Empty when there is none.
    std::string title_text(std::span<xmlNode* const> elements_to_copy) const;

    // The file name the batch is saved under as part number `counter`.
    std::string file_name(std::span<xmlNode* const> elements_to_copy, int counter) const;

    // Writes the part into the state's current output folder and returns its path. The batch's
    // section properties are changed in place. Throws quirelane::error when it cannot.
    std::filesystem::path save_part(std::span<xmlNode* const> elements_to_copy, int counter,
                                    const app_state& state) const;

private:
    const document::wordml_document& source_;
    document::main_part_template template_;
    std::vector<xmlNode*> body_section_properties_;
};

}  // namespace quirelane::engine
