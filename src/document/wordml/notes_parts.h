#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/wordml/package_manifest.h"
#include "document/wordml/part_references.h"
#include "document/xml/part_text.h"

namespace quirelane::document {

// The footnotes and endnotes the settings name (w:footnotePr/w:footnote and
// w:endnotePr/w:endnote): every part keeps them, as it keeps the separators.
struct settings_notes {
    std::set<std::string> footnotes, endnotes;
};

// Reads them from a parsed settings part; none when it is not one.
settings_notes read_settings_notes(xmlDoc* settings);

// A note or comment of a notes or comments part.
struct note {
    std::string id;
    bool always = false;  // a separator, or named by the settings
    part_references refs;
    std::vector<std::string> para_ids;  // of a comment's paragraphs (w14:paraId)
    std::optional<std::string> author;  // of a comment (w:author)
};

// A footnotes, endnotes or comments part, child by child.
struct notes_part {
    zip_uint64_t entry = 0;
    relationship_kind kind = relationship_kind::footnotes;
    part_text text;
    std::vector<std::optional<std::size_t>> note_at;  // by child: the note it is
    std::vector<note> notes;
    std::unordered_map<std::string, std::vector<std::size_t>> by_id;
    part_references outside_notes;  // what the rest of the part refers to (its r:ids stay)
};

// Reads a parsed part of `kind` (footnotes, endnotes or comments) held in `entry`; none when its
// root is not what the kind says. Throws quirelane::error when it cannot be serialised.
std::optional<notes_part> read_notes_part(xmlDoc* doc, const std::string& name, zip_uint64_t entry,
                                          relationship_kind kind, const settings_notes& settings);

// The notes and comments a parsed header or footer names; its relationship ids are left out
// (its own relationships stay whole).
part_references read_story_references(xmlDoc* story);

}  // namespace quirelane::document
