/*
 * Turns a batch of body elements into one saved part. The constructor collects the body-level
 * section properties once, and save_part then names the batch, arranges its XML around them,
 * renders that list into a main part and writes a package copy holding it. The methods are const
 * and share only what the constructor set up.
 */
#include "engine/part_writer.h"

#include "document/package_writer.h"
#include "engine/output_naming.h"

namespace quirelane::engine {

part_writer::part_writer(const run_source& source) : source_(source), template_(source.document) {
    for (const body_element& el : source.elements) {
        // This is a view, not a copy: it points into the source's own strings, so the elements
        // must not be changed or moved while the writer is in use.
        if (el.is_section_properties) body_section_properties_.push_back(el.xml);
    }
}

std::string part_writer::title_text(std::span<const body_element> elements_to_copy) const {
    for (const body_element& el : elements_to_copy) {
        if (!el.title_text.empty()) return el.title_text;
    }
    return {};
}

std::string part_writer::file_name(std::span<const body_element> elements_to_copy,
                                   int counter) const {
    // The title may be empty, so the counter goes to part_safe_name as well as into the file name.
    return part_file_name(counter, part_safe_name(title_text(elements_to_copy), counter));
}

std::filesystem::path part_writer::save_part(std::span<const body_element> elements_to_copy,
                                             int counter, const std::filesystem::path& folder,
                                             document::file_operations& files) const {
    const std::string name = file_name(elements_to_copy, counter);

    // The body: the batch before the source's body-level section properties, which stay last.
    // A batch's own body-level w:sectPr is one of those and is not repeated.
    std::vector<std::string_view> body;
    body.reserve(elements_to_copy.size() + body_section_properties_.size());
    const bool has_sections = !body_section_properties_.empty();
    if (has_sections) {
        // With section properties S1 and S2 and a batch A, B, the body becomes S1, A, B, S2.
        // Stopping at end() - 1 needs a list that is not empty, which has_sections ensures.
        body.insert(body.end(), body_section_properties_.begin(),
                    body_section_properties_.end() - 1);
    }
    for (const body_element& el : elements_to_copy) {
        if (has_sections && el.is_section_properties) continue;
        body.push_back(el.xml);
    }
    if (has_sections) body.push_back(body_section_properties_.back());

    const std::string main_part = template_.render(body);
    document::write_package_copy(source_.document.package(), source_.document.main_part(),
                                 main_part, folder, name, files);
    return folder / name;
}

}  // namespace quirelane::engine
