#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "document/xml/child_stream.h"

namespace quirelane::document {

// Reads the style references of a body element as its events stream by, for both the run's
// first pass and the style census, so that the two cannot read them differently. Depth 0 is the
// body element; `ns` is the main namespace of the body.
//
// A body paragraph has two: its first style reference, the w:val of the first w:pStyle below it
// at any depth in document order (its own w:pPr comes first when it has one; without it, a
// reference kept in a recorded property change or one of a paragraph nested in a text box
// counts), which a run cuts at; and the style it is listed under, the last w:pStyle with a
// w:val in its own w:pPr. A w:pStyle without a w:val is passed over.
class paragraph_style_reader {
  public:
    explicit paragraph_style_reader(std::string ns) : ns_(std::move(ns)) {}

    // Whether an element at `depth` named `local_name` can matter to the reader, in whatever
    // namespace: when it cannot, start() need not be called (end() still must be).
    static bool may_matter(int depth, std::string_view local_name) {
        return depth == 0 || local_name == "pPr" || local_name == "pStyle";
    }

    // An element starts. The paragraph's first style reference when this element is it.
    std::optional<std::string_view> start(int depth, std::string_view local_name,
                                          std::string_view ns, const sax_attributes& attributes);
    void end(int depth) {
        if (depth == 1) in_own_properties_ = false;
    }

    // Whether the body element being read is a paragraph.
    bool in_paragraph() const { return in_paragraph_; }
    // The style the body paragraph being read is listed under: "" when its own w:pPr names none.
    const std::string& listed_style() const { return listed_style_; }

  private:
    std::string ns_;
    bool in_paragraph_ = false;
    bool in_own_properties_ = false;
    bool first_found_ = false;
    std::string listed_style_;
};

}  // namespace quirelane::document
