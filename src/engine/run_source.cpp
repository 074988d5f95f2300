/*
 * Opens the package, resolves the style name to its id, then streams the body through a callback
 * that turns each element into a body_element. The id must be looked up first, because the package
 * is moved into the reader.
 */
#include "engine/run_source.h"

#include <optional>

#include "document/element_serialiser.h"
#include "document/section_properties.h"
#include "document/styles.h"
#include "document/xml_names.h"
#include "engine/output_naming.h"

namespace quirelane::engine {

using document::is_element;

run_source read_run_source(const std::filesystem::path& path, const std::string& target_style_name,
                           const stop_request& stop) {
    auto package = document::wordml_package::open(path);
    const std::string target_id =
        document::style_id_for_display_name(package.styles, target_style_name);

    std::vector<body_element> elements;
    document::element_serialiser serialiser;
    // Starts true because the first part needs no cut to open it. If a cut paragraph is blank and
    // the next reads "Intro", the flag stays set past the first and clears at the second.
    bool part_needs_title = true;
    auto take = [&](xmlNode* el, std::string_view ns) {
        body_element e;
        const bool is_paragraph = is_element(el, ns, "p");
        e.is_section_properties = is_element(el, ns, "sectPr");
        e.is_cut = is_paragraph && document::first_style_reference(el, ns) == target_id;
        if (e.is_cut) part_needs_title = true;
        if (part_needs_title && is_paragraph) {
            // xmlNodeGetContent allocates its result, which the caller must free; the owning
            // pointer does so.
            document::xml_char_ptr content(xmlNodeGetContent(el));
            e.title_text = strip_white_space(document::as_view(content.get()));
            part_needs_title = e.title_text.empty();
        }
        // This edits the element in place, so it must come before serialising for the stored XML
        // to show it.
        document::make_sections_continuous(el, ns);
        e.xml = serialiser.serialise(el->doc, el);
        elements.push_back(std::move(e));
    };
    auto doc = document::wordml_document::read(std::move(package), take, stop);
    return {std::move(doc), std::move(elements)};
}

}  // namespace quirelane::engine
