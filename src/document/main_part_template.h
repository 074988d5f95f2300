#pragma once

#include <span>
#include <string>

#include "document/wordml_document.h"

namespace quirelane::document {

// The text of a document's main part around its w:body content, serialised once, so that a main
// part holding any sequence of the document's own elements in its body is written without
// copying the rest of the tree. Everything outside the body is exactly the source's.
class main_part_template {
public:
    // Serialises `doc` once; its body's children are unlinked for that moment and put back.
    explicit main_part_template(const wordml_document& doc);

    // A whole main part whose w:body holds `body_children`, serialised as they are now.
    std::string render(std::span<xmlNode* const> body_children) const;

private:
    xmlDoc* tree_;
    std::string before_body_content_;
    std::string after_body_content_;
};

}  // namespace quirelane::document
