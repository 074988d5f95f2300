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

// Puts the census's names into `combo`, in order, in place of its entries, each with its
// parts_tooltip; then, after a separator, an entry for every section break and one for every
// page break, each only when the body has such a break, with its parts_tooltip too. The
// selection and placeholder are left to the caller.
void fill_style_entries(QComboBox& combo, const document::style_census& census);

// The breaks the entry at `index` cuts at; none for a style's entry (or no entry).
std::optional<document::break_kind> entry_breaks(const QComboBox& combo, int index);

}  // namespace quirelane::ui
