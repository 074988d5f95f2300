#pragma once

#include <libxml/tree.h>

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/wordml/numbering.h"
#include "engine/standalone/body_walk.h"
#include "engine/standalone/kept_sections.h"
#include "engine/standalone/part_uses.h"

namespace quirelane::engine::standalone {

class numbering_source;

// A list instance a part adds to its numbering part, so that its items show the numbers they
// show in the source: a copy of the instance `like` (its level formats kept) that starts each
// level at `starts`.
struct added_list {
    std::string num_id;
    std::string like;
    std::array<int, document::numbering_definitions::level_count> starts{};
};

// What a standalone run changes in each part, beyond its body's elements.
struct part_changes {
    // Lists: added to the numbering part; the list instances the part's body names, each once,
    // in order (a set of its own for each part would take twice the room of a part that names
    // none).
    std::vector<added_list> lists;
    std::vector<std::string> num_ids;
    // Notes: the first footnote's and endnote's numbers, when they are not 1.
    std::optional<int> footnote_start;
    std::optional<int> endnote_start;
    // Sections: the break whose section properties the part ends with (made continuous), its
    // own last section's, by its place among the plan's sections; none when the source has
    // none. The break that ends its first section, and whether that is its last, whose
    // properties then carry the note starts; else the first section break in the part carries
    // them. The first section break in the part names what its section inherits. The
    // relationships these name (headers and footers) are the sections' to tell
    // (add_section_relationship_ids); what its body refers to is in the plan's uses.
    std::optional<std::size_t> final_section;
    std::optional<std::size_t> first_section;
    bool one_section = true;
    // Links: the links the part gains to the files of other parts: relationship id, file name.
    std::vector<std::pair<std::string, std::string>> links;
};

// What a standalone run learns in its first pass and gives each part: see census.
// The second pass finds the elements it changes by their order among the elements of their
// kind (see standalone::body_walk).
struct run_changes {
    std::vector<standalone::part_changes> parts;
    // Uses: what the body's elements refer to, told part by part.
    standalone::part_uses uses;
    // Sections: the body's section breaks, kept as text that outlives the main part's tree.
    standalone::kept_sections sections;
    // Lists: the source's numbering part, read once for the run.
    std::shared_ptr<const standalone::numbering_source> numbering;
    // Lists: by paragraph, the list instance it is numbered in within its part, where that is
    // not its own.
    std::map<std::size_t, std::string> paragraph_lists;
    // Captions: by field, the value a caption sequence field starts again at, given as its
    // reset switch.
    std::map<std::size_t, int> sequence_resets;
    // Markers: the markers that are left out.
    std::set<std::size_t> dropped_markers;
    // Links: by hyperlink, the relationship that takes a link to a bookmark in another part to
    // that part's file; the fields that refer to a bookmark in another part, each replaced by
    // the result it showed in the source.
    std::map<std::size_t, std::string> retargeted_links;
    std::set<std::size_t> replaced_fields;
    // By field, the instruction a hyperlink field to a bookmark in another part takes: the same
    // link, to that part's file.
    std::map<std::size_t, std::string> retargeted_fields;
    // The part each of the body's bookmarks stands in, by name, for the links of the stories
    // beside the body.
    std::map<std::string, std::size_t> bookmark_parts;

    // By body element: a rule edits it, so that the second pass builds its tree. A complex field
    // is followed from its beginning to its end, so every element of a stretch that one field
    // or more stay open across is built when one of them is. Every other element may be copied
    // as it stands in the source.
    std::vector<bool> edited_elements;
    // By body element: a complex field begun before it is still open at its start.
    std::vector<bool> inside_field;
    // What each body element adds to the walk's counts, for the second pass to walk on past the
    // elements it copies.
    standalone::walk_record walks;

    // Marks body element `element` as one a rule edits (see edited_elements).
    void edits(std::size_t element) {
        if (element < edited_elements.size()) edited_elements[element] = true;
    }
};

}  // namespace quirelane::engine::standalone
