#pragma once

#include <QString>
#include <Qt>
#include <cstddef>
#include <optional>

#include "document/wordml/body_breaks.h"
#include "document/wordml/style_list.h"

class QComboBox;

namespace quirelane::ui {

// The tooltip of a style's entry: how many parts a run at that style writes.
QString parts_tooltip(std::size_t parts);

// The item data role that holds an entry's parts_tooltip alone. Its tooltip is the same, or, for a
// name longer than a drop-down shows whole (long_style_name), the whole name above it.
inline constexpr int parts_role = Qt::UserRole + 1;
inline constexpr int long_style_name = 40;

// The texts of the entries that follow the styles, for runs at every break of a kind.
inline constexpr const char* section_break_entry = "Every section break";
inline constexpr const char* page_break_entry = "Every page break";
// And those for runs at headings of the top outline level, and of the top two.
inline constexpr const char* level_1_entry = "Every level 1 heading";
inline constexpr const char* levels_1_2_entry = "Every heading of levels 1\u20132";

// Puts the census's names into `combo`, in order, in place of its entries, each with its
// parts_tooltip; then, after a separator, an entry for every section break and one for every
// page break, each only when the body has such a break, and one for every heading of level 1
// and one for every heading of levels 1 and 2, each only when the body has headings it cuts at
// that the entries before it do not, each with its parts_tooltip too. The selection and
// placeholder are left to the caller.
void fill_style_entries(QComboBox& combo, const document::style_census& census);

// The breaks the entry at `index` cuts at; none for a style's entry (or no entry).
std::optional<document::break_kind> entry_breaks(const QComboBox& combo, int index);

// The lowest-ranked outline level the entry at `index` cuts at, for an entry for headings;
// document::lowest_outline_level for any other.
int entry_outline_level(const QComboBox& combo, int index);

}  // namespace quirelane::ui
