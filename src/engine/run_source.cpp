#include "engine/run_source.h"

#include <optional>

#include "document/element_serialiser.h"
#include "document/xml_names.h"
#include "document/xpath_query.h"
#include "engine/output_naming.h"
#include "engine/section_breaks.h"
#include "engine/split_run.h"

namespace quirelane::engine {

using document::is_element;

run_source read_run_source(const std::filesystem::path& path,
                           const std::string& target_style_name) {
    auto package = document::wordml_package::open(path);
    const std::string target_id = resolve_target_id(package.styles, target_style_name);

    std::vector<body_element> elements;
    document::element_serialiser serialiser;
    bool part_needs_title = true;
    auto take = [&](xmlNode* el, std::string_view ns) {
        body_element e;
        const bool is_paragraph = is_element(el, ns, "p");
        e.is_section_properties = is_element(el, ns, "sectPr");
        // The paragraph's first style reference: the first w:pStyle/@w:val below it.
        e.is_cut = is_paragraph &&
                   document::first_descendant_attribute(el, ns, "pStyle", "val") == target_id;
        if (e.is_cut) part_needs_title = true;
        if (part_needs_title && is_paragraph) {
            document::xml_char_ptr content(xmlNodeGetContent(el));
            e.title_text = strip_white_space(document::as_view(content.get()));
            part_needs_title = e.title_text.empty();
        }
        for (xmlNode* section : document::descendants_or_self(el, ns, "sectPr")) {
            make_section_continuous(section);
        }
        e.xml = serialiser.serialise(el->doc, el);
        elements.push_back(std::move(e));
    };
    auto doc = document::wordml_document::read(std::move(package), take);
    return {std::move(doc), std::move(elements)};
}

}  // namespace quirelane::engine
