#include "engine/part_writer.h"

#include "document/package_writer.h"
#include "document/xml_names.h"
#include "document/xpath_query.h"
#include "engine/output_naming.h"
#include "engine/section_breaks.h"

namespace quirelane::engine {

using document::is_element;

part_writer::part_writer(const document::wordml_document& source)
    : source_(source),
      template_(source) {
    for (xmlNode* el : source.body_elements()) {
        if (is_element(el, source.main_namespace(), "sectPr")) {
            body_section_properties_.push_back(el);
            make_section_continuous(el);
        }
    }
}

std::string part_writer::title_text(std::span<xmlNode* const> elements_to_copy) const {
    for (xmlNode* el : elements_to_copy) {
        if (!is_element(el, source_.main_namespace(), "p")) continue;
        document::xml_char_ptr content(xmlNodeGetContent(el));
        std::string text = strip_white_space(document::as_view(content.get()));
        if (!text.empty()) return text;
    }
    return {};
}

std::string part_writer::file_name(std::span<xmlNode* const> elements_to_copy,
                                   int counter) const {
    return part_file_name(counter, part_safe_name(title_text(elements_to_copy), counter));
}

std::filesystem::path part_writer::save_part(std::span<xmlNode* const> elements_to_copy,
                                             int counter, const app_state& state) const {
    const std::string name = file_name(elements_to_copy, counter);

    // The body: the batch before the source's body-level section properties, which stay last.
    // A batch's own body-level w:sectPr is one of those and is not repeated.
    std::vector<xmlNode*> body;
    body.reserve(elements_to_copy.size() + body_section_properties_.size());
    const bool has_sections = !body_section_properties_.empty();
    if (has_sections) {
        body.insert(body.end(), body_section_properties_.begin(),
                    body_section_properties_.end() - 1);
    }
    for (xmlNode* el : elements_to_copy) {
        if (has_sections && is_element(el, source_.main_namespace(), "sectPr")) continue;
        const auto sections = document::descendants_or_self(el, source_.main_namespace(), "sectPr");
        for (xmlNode* section : sections) make_section_continuous(section);
        body.push_back(el);
    }
    if (has_sections) body.push_back(body_section_properties_.back());

    const std::string main_part = template_.render(body);
    const std::filesystem::path target = std::filesystem::path(state.output_dir()) / name;
    document::write_package_copy(source_.package(), source_.main_part(), main_part, target);
    return target;
}

}  // namespace quirelane::engine
