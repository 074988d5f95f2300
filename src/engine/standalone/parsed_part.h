#pragma once

#include <libxml/tree.h>

#include <string>

#include "document/c_handles.h"
#include "document/package/zip_package.h"

namespace quirelane::engine::standalone {

// A package part parsed whole, for what a rule reads or changes in it; null without an entry.
document::xml_doc_ptr parse_part(const document::zip_package& package,
                                 const document::zip_entry* entry);

// The namespace of a parsed part's root element; empty without one.
std::string root_namespace(xmlDoc* doc);

}  // namespace quirelane::engine::standalone
