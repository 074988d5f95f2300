#pragma once

#include <libxml/tree.h>

#include <set>
#include <string>

namespace quirelane::document {

// What one part's body refers to, gathered by the engine while it reads the body.
struct part_references {
    // Every relationship id the body and its section properties use: the values of the
    // attributes that name a relationship (names_relationship: r:id, r:embed, o:relid...). The
    // ids the main part uses outside its body (an image of w:background) belong here too, for
    // every part: add_part_references on the main part's tree (body left empty) gathers them once.
    std::set<std::string> relationship_ids;
    // w:footnoteReference/@w:id, w:endnoteReference/@w:id and w:commentReference/@w:id. A
    // comment stays exactly when its reference does: the ends of its range (w:commentRangeStart,
    // w:commentRangeEnd) do not keep it.
    std::set<std::string> footnote_ids, endnote_ids, comment_ids;
};

// Adds to `refs` what `element` and its subtree refer to, as part_references says. Any element
// will do: a body element, a note, the main part's root.
void add_part_references(xmlNode* element, part_references& refs);

}  // namespace quirelane::document
