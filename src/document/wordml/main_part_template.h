#pragma once

#include <span>
#include <string>
#include <string_view>

#include "document/wordml/wordml_document.h"

namespace quirelane::document {

// The text of a document's main part around its w:body content, serialised once, so that a main
// part holding any sequence of serialised body elements is written without touching the tree.
// Everything outside the body is exactly the source's.
class main_part_template {
  public:
    // Serialises `doc`, whose body is empty as wordml_document leaves it.
    explicit main_part_template(const wordml_document& doc);

    // A whole main part whose w:body holds `body_content`, the pieces in order.
    std::string render(std::span<const std::string_view> body_content) const;

    // The text before and after the body's content.
    const std::string& before_body_content() const { return before_body_content_; }
    const std::string& after_body_content() const { return after_body_content_; }

  private:
    std::string before_body_content_;
    std::string after_body_content_;
};

}  // namespace quirelane::document
