#pragma once

#include <libxml/tree.h>

namespace quirelane::engine {

// Gives a w:sectPr a w:type of "continuous": an existing w:type's value is replaced; a new one
// goes where the schema puts it, after any header and footer references and footnote and
// endnote properties, before every other child.
void make_section_continuous(xmlNode* section_properties);

}  // namespace quirelane::engine
