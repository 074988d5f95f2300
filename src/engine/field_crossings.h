#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "document/xml/child_stream.h"
#include "engine/field_walk.h"
#include "engine/run_survey.h"

namespace quirelane::engine {

// Finds, beside the first pass, the parts that end inside a complex field (one whose w:fldChar
// "end" lies in a later part) and the paragraph each holds last, where the second pass ends
// its fields (body_survey::field_ends). It reads the parts from `plan` as the plan's own observer
// adds them, and must see each event after it.
class field_crossings final : public document::child_observer {
  public:
    explicit field_crossings(body_survey& plan) : plan_(plan) {}

    void parent_started(std::string_view ns) override;
    void start(int depth, std::string_view local_name, std::string_view ns,
               const document::sax_attributes& attributes) override;
    void end(int depth, std::string_view local_name, std::string_view ns) override;
    void text(int, std::string_view) override {}

  private:
    // What stands before a body element: whether a field is open, and the main story's last
    // paragraph so far.
    struct before_element {
        std::size_t element = 0;
        bool in_field = false;
        std::optional<std::size_t> last_paragraph;
    };

    before_element now(std::size_t element) const { return {element, open_ > 0, last_paragraph_}; }
    void look_at_new_parts();

    body_survey& plan_;
    std::string ns_;
    field_walk walk_;
    std::size_t elements_ = 0;
    std::size_t open_ = 0;  // complex fields begun and not yet ended
    std::optional<std::size_t> last_paragraph_;
    std::size_t parts_seen_ = 0;
    // A part begins at the body element being read or, when range starts stand right before it
    // (bookmarks a heading's part takes along), at the first of them: what stood before each.
    before_element current_;
    before_element first_start_;
    bool after_start_ = false;  // the element before was a range start
};

}  // namespace quirelane::engine
