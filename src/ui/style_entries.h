#pragma once

#include <QString>
#include <cstddef>

#include "document/style_list.h"

class QComboBox;

namespace quirelane::ui {

// The tooltip of a style's entry: how many parts a run at that style writes.
QString parts_tooltip(std::size_t parts);

// Puts the census's names into `combo`, in order, in place of its entries, each with its
// parts_tooltip. The selection and placeholder are left to the caller.
void fill_style_entries(QComboBox& combo, const document::style_census& census);

}  // namespace quirelane::ui
