#pragma once

#include <libxml/tree.h>

#include <string_view>

namespace quirelane::document {

// Gives a w:sectPr a w:type of "continuous": an existing w:type's value is replaced; a new one
// goes where the schema puts it, after any header and footer references and footnote and
// endnote properties, before every other child. Throws quirelane::error when out of memory.
void make_section_continuous(xmlNode* section_properties);

// make_section_continuous on every w:sectPr from `element` down, `element` included: the body's
// own section properties, those of section-ending paragraphs and those kept in recorded
// section-property changes. `main_namespace` is the URI bound to w:.
void make_sections_continuous(xmlNode* element, std::string_view main_namespace);

}  // namespace quirelane::document
