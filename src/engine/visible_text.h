#pragma once

#include <string>
#include <string_view>

#include "document/xml/child_stream.h"

namespace quirelane::engine {

// Which character data of a body element a reader shows, as its events stream by: the text of
// w:t elements (field results among them), not field instructions (w:instrText), deleted or
// moved-away text (w:del, w:moveFrom), hidden text (a run whose own properties say w:vanish),
// content given again for older readers (mc:Fallback) nor the text of other vocabularies (a
// drawing's coordinates). A tab, a line break or a paragraph's
// end inside the element shows as a space between words. Depth 0 is the body element; `ns` is
// the main namespace of the body.
class visible_text {
  public:
    explicit visible_text(std::string ns) : ns_(std::move(ns)) {}

    // An element starts; what it shows by itself ("" or " ").
    std::string_view start(int depth, std::string_view local_name, std::string_view ns,
                           const document::sax_attributes& attributes);
    // An element ends; what its end shows ("" or " ", after a nested paragraph).
    std::string_view end(int depth, std::string_view local_name, std::string_view ns);
    // Whether the character data of the element at `depth` is shown.
    bool shows(int depth) const {
        return hidden_depth_ < 0 && !run_hidden_ && depth == text_depth_;
    }

  private:
    std::string ns_;
    int hidden_depth_ = -1;  // the element whose content is hidden, -1 when none is
    int text_depth_ = -1;    // the w:t being read, -1 outside
    int run_depth_ = -1;     // the run being read, -1 outside
    bool in_run_properties_ = false;
    bool run_hidden_ = false;  // the run being read says w:vanish
};

}  // namespace quirelane::engine
