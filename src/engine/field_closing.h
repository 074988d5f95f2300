#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/field_walk.h"

namespace quirelane::engine {

// Keeps every complex field of a part whole, in the second pass, element by element as the
// elements are built (see document::child_text_sink): a field that a cut crosses is ended in
// the part that began it, by a run holding a w:fldChar "end" at the end of the paragraph the
// first pass found (body_survey::field_ends), and the part that holds only its tail loses the
// field's characters and instruction (the runs left with nothing but their properties too), so
// that its result there is plain text. A field still in its instruction at the cut ends there
// without a result, as fields without one (an index entry) stand. Nothing else changes: a part
// no field crosses comes out as it was.
class field_closing {
  public:
    // `ends`: body_survey::field_ends.
    field_closing(const std::map<std::size_t, std::size_t>& ends, std::string main_namespace);

    // The part whose elements come next, from 0.
    void begin_part(std::size_t part);

    void element_started(xmlNode* element);
    // Whether `element` stays, given whether the other edits keep it (`kept`): a field whose
    // begin they leave out is no field in this part, and is not ended here.
    bool element_ended(xmlNode* element, bool kept);

  private:
    struct tracked_field {
        bool earlier = false;    // begun in an earlier part, or ended already in this one
        bool separated = false;  // past its w:fldChar "separate"
        bool begin_kept = true;
    };
    struct tracked_element {
        field_piece piece = field_piece::other;
        std::size_t field = 0;    // a begin: its place among the open fields
        bool dropped = false;     // a field character or instruction of an earlier field
        bool lost_piece = false;  // a run: it held one
    };

    void end_fields(xmlNode* paragraph);

    const std::map<std::size_t, std::size_t>& ends_;
    std::string ns_;
    field_walk walk_;
    std::optional<std::size_t> closing_paragraph_;
    std::vector<tracked_field> fields_;      // innermost last
    std::vector<tracked_element> elements_;  // innermost last
};

}  // namespace quirelane::engine
