#pragma once

#include <libxml/tree.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/package/text_store.h"
#include "document/xml/kept_elements.h"

namespace quirelane::engine::standalone {

// How notes of one kind are numbered again: never, in each section, or on each page. A value a
// reader does not know counts as on each page: the numbers are left to the reader.
enum class note_restart : std::uint8_t { continuous, each_section, each_page };
note_restart note_restart_named(std::string_view value);

// What a section's own w:footnotePr or w:endnotePr says of its notes' numbers.
struct own_note_numbering {
    std::optional<int> start;
    std::optional<note_restart> restart;
};

// The six kinds of header and footer reference a section may name (w:type default, first,
// even, for headers and then footers).
inline constexpr std::size_t reference_kinds = 6;

// A header or footer reference a section names itself.
struct section_reference {
    std::size_t section = 0;  // the break that names it, by its place among the breaks
    std::uint8_t kind = 0;    // 0 to 2: header default, first, even; 3 to 5: the footers
    bool strict = false;      // its id is in the Strict relationships namespace
    std::string id;
};

// No reference: a kind no section so far has named.
inline constexpr std::uint32_t no_reference = UINT32_MAX;

// A section break of the body as the first pass met it, kept small.
struct section_break {
    std::size_t element = 0;  // the body element it ends
    // Where the text of its properties begins in the table's store, up to the next break's:
    // made continuous, naming every header and footer reference the section shows, those it
    // inherits from the sections before it as well as its own.
    std::uint64_t text_begin = 0;
    // The relationship ids its text names: a stretch of the table's ids, up to the next break's.
    std::size_t ids_begin = 0;
    std::array<own_note_numbering, 2> notes;  // footnotes, endnotes
    // The references each kind shows, its own or inherited, by its place among the table's
    // states, which change only at a break that names references.
    std::uint32_t shown = 0;
};

// The body's section breaks in body order, each as text (in a temporary file once there are
// many) with the little the plan and the second pass ask of it, so that a body of a hundred
// thousand sections holds no tree of them. A section that names no reference of a kind shows
// the one the section before it shows, back to the first: each break's text names them all, so
// that a part ending with it shows the headers and footers it showed in the source.
class kept_sections {
  public:
    // Keeps the section properties `properties` (w:sectPr, of the main namespace `ns`) of a
    // break after every break kept so far, in the body element `element`. Throws
    // quirelane::error when out of memory or when the temporary file cannot be written.
    void add(const xmlNode* properties, std::size_t element, const std::string& ns);
    // Ends the adding: the texts can be read from then on.
    void seal() { texts_.seal(); }

    // In a deque, which grows without moving them or holding room for twice as many.
    const std::deque<section_break>& breaks() const { return breaks_; }
    // The references the breaks name themselves, in body order.
    const std::deque<section_reference>& references() const { return references_; }

    // The text of break `i`.
    std::string text(std::size_t i) const { return texts_.text(text_place(i)); }
    // The text of break `i` after `edit` has changed a tree of it.
    std::string edited_text(std::size_t i, const std::function<void(xmlNode*)>& edit) const;
    // Adds the relationship ids break `i` names to `ids`.
    void add_relationship_ids(std::size_t i, std::set<std::string>& ids) const;
    // The references break `i` shows but does not name itself, inherited from those before.
    std::vector<const section_reference*> inherited(std::size_t i) const;

  private:
    using shown_references = std::array<std::uint32_t, reference_kinds>;
    document::text_store::place text_place(std::size_t i) const;

    std::deque<section_break> breaks_;
    std::deque<shown_references> shown_states_;
    std::uint64_t texts_end_ = 0;
    std::deque<section_reference> references_;
    std::string ids_;  // each id followed by a zero byte
    document::text_store texts_{document::limits::mib};
    // The copy a break is read from while it is kept, under the source's root with its
    // namespace declarations, in whose scope the texts are read again.
    document::kept_elements copies_;
    // The reference each kind shows after the last break, by its place in references_.
    shown_references shown_{no_reference, no_reference, no_reference,
                            no_reference, no_reference, no_reference};
};

// Gives `properties` (a w:sectPr) the header or footer reference `reference`, after the
// references it has.
void add_reference(xmlNode* properties, const section_reference& reference);

}  // namespace quirelane::engine::standalone
