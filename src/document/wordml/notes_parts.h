#pragma once

#include <libxml/tree.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/error.h"
#include "document/package/text_store.h"
#include "document/package/zip_package.h"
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
// What a comment holds beyond its text.
struct comment_details {
    std::vector<std::string> para_ids;  // of its paragraphs (w14:paraId)
    std::optional<std::string> author;  // w:author
};

// A note or comment of a notes or comments part. A large part holds hundreds of thousands: what
// most of them lack takes no room.
struct note {
    bool always = false;                             // a separator, or named by the settings
    std::unique_ptr<const part_references> refs;     // none when it names nothing
    std::unique_ptr<const comment_details> comment;  // a comment's only

    // What it names: nothing, when it names nothing.
    const part_references& references() const;
    const std::vector<std::string>& para_ids() const;
    const std::optional<std::string>& author() const;
};

// A footnotes, endnotes or comments part, child element by child element. The children's text
// is kept in a text store, which holds a large part in a temporary file.
struct notes_part {
    zip_uint64_t entry = 0;
    relationship_kind kind = relationship_kind::footnotes;
    part_text text;  // the text around the root's children
    text_store children_text;
    // By child, and by note: append-only sequences that never hold a second copy of
    // themselves while they grow.
    std::deque<text_store::place> children;
    std::deque<std::optional<std::size_t>> note_at;  // the note each child is
    std::deque<note> notes;
    // The notes by id, sorted by id once the part is read.
    std::deque<std::pair<std::string, std::size_t>> by_id;
    part_references outside_notes;  // what the rest of the part refers to (its r:ids stay)

    // The notes of an id.
    template <typename Visit>
    void each_named(const std::string& id, Visit&& visit) const {
        auto it = std::lower_bound(by_id.begin(), by_id.end(), id,
                                   [](const auto& e, const std::string& i) { return e.first < i; });
        for (; it != by_id.end() && it->first == id; ++it) visit(it->second);
    }

    // The part without the children `kept` drops; none when it keeps them all. Throws
    // quirelane::error when the temporary file cannot be read.
    std::optional<std::string> without_children(const std::vector<bool>& kept) const;
};

// Reads a part of `kind` (footnotes, endnotes or comments) held in `entry` as it streams, one
// child of its root at a time, so that no tree of the whole part is built; none when its root
// is not what the kind says. Throws quirelane::error when it is damaged or cannot be
// serialised, quirelane::stopped once `stop` says so.
std::optional<notes_part> read_notes_part(const zip_package& package, zip_uint64_t entry,
                                          relationship_kind kind, const settings_notes& settings,
                                          const stop_request& stop = {});

// The notes and comments a parsed header or footer names; its relationship ids are left out
// (its own relationships stay whole).
part_references read_story_references(xmlDoc* story);

}  // namespace quirelane::document
