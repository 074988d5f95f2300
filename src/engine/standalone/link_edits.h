#pragma once

#include <libxml/tree.h>

#include <string>

namespace quirelane::engine::standalone {

// The edits a link or a field takes when it leads into another part, alike in the body and in
// the stories beside it.

// Points a hyperlink (in main namespace `ns`) to the relationship `id` of its part.
void point_to_relationship(xmlNode* hyperlink, const std::string& ns, const std::string& id);

// Gives a w:instrText the text `text`, its spaces kept.
void set_instruction_text(xmlNode* instruction, const std::string& text);

// Moves a simple field's children (its result) out before it, leaving it empty.
void leave_result_before(xmlNode* simple_field);

}  // namespace quirelane::engine::standalone
