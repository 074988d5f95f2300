#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/wordml/body_breaks.h"
#include "document/wordml/styles.h"

namespace quirelane::document {

// What one streaming read of a document's body tells about its paragraph styles: the list a
// person chooses from, and how many parts a run at each name would write.
struct style_census {
    // The names of the paragraph styles that the paragraphs standing directly in the body use:
    // each name once, in ascending code-point order. A paragraph without a style reference, or
    // with one the styles part lacks, reports the default paragraph style.
    std::vector<std::string> names;

    // The body paragraphs whose first style reference (the first w:pStyle/@w:val anywhere below
    // them, as a run reads it) is one id: where the first of them stands among the body's
    // elements, and how many there are.
    struct cut_positions {
        std::size_t first_index = 0;
        std::size_t count = 0;
    };
    std::map<std::string, cut_positions, std::less<>> cuts_by_id;

    // The number of element children of the body, a final w:sectPr included.
    std::size_t body_elements = 0;

    // What a run at every section break or every page break would cut: the body paragraphs
    // that break so, and the parts it writes (one for an empty body's final w:sectPr alone).
    struct break_positions {
        std::size_t breaks = 0;
        std::size_t parts = 0;
    };
    break_positions section_breaks;
    break_positions page_breaks;
    // By level N (at N - 1), what a run at every heading of outline levels 1 to N would cut.
    std::array<break_positions, lowest_outline_level> headings = {};

    // The document's styles, to turn a name into the id a run cuts at.
    std::vector<style> styles;

    // The body paragraphs a run at the style shown as `display_name` cuts before.
    std::size_t cuts_at(std::string_view display_name) const;

    // The number of parts a run at the style shown as `display_name` writes: one for each cut,
    // one more for the elements before the first cut if there are any, and the whole body as one
    // part when nothing is cut (none for an empty body).
    std::size_t parts_at(std::string_view display_name) const;
    // The body paragraphs that break as `kind` asks, and the number of parts a run at every
    // break of `kind` writes.
    std::size_t breaks_at(break_kind kind) const { return positions_of(kind).breaks; }
    std::size_t parts_at(break_kind kind) const { return positions_of(kind).parts; }
    const break_positions& positions_of(break_kind kind) const {
        return kind == break_kind::section ? section_breaks : page_breaks;
    }
    // The same for a run at every heading of outline levels 1 to `level` (1 to 9).
    const break_positions& headings_to(int level) const { return headings.at(level - 1); }
};

// The names the style list shows for the paragraph style ids that the body's paragraphs name in
// their own properties ("" for a paragraph without one): each id's display name, the default
// paragraph style's for "" and for an id the styles lack, each name once, in code-point order.
std::vector<std::string> style_list_names(const std::vector<style>& styles,
                                          const std::set<std::string>& paragraph_style_ids);

// Reads the census of the document at `path`. The main part is streamed, not built into a tree,
// and read once. Throws quirelane::error when the document cannot be read.
style_census read_style_census(const std::filesystem::path& path);

// The census's names alone.
std::vector<std::string> read_style_list(const std::filesystem::path& path);

}  // namespace quirelane::document
