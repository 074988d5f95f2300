#include "ui/style_entries.h"

#include <QComboBox>

namespace quirelane::ui {
namespace {

// The item data that marks an entry for breaks: the kind, as 1 + its number.
constexpr int break_role = Qt::UserRole;
// The item data that gives an entry for headings its lowest-ranked outline level.
constexpr int level_role = Qt::UserRole + 1;

}  // namespace

QString parts_tooltip(std::size_t parts) {
    // One part holds every element of the body: the style cuts nowhere, or only at the start.
    if (parts == 1) return QStringLiteral("Writes 1 part: the whole document");
    return QStringLiteral("Writes %1 parts").arg(parts);
}

void fill_style_entries(QComboBox& combo, const document::style_census& census) {
    combo.clear();
    for (const std::string& name : census.names) {
        const QString shown = QString::fromStdString(name);
        const QString parts = parts_tooltip(census.parts_at(name));
        combo.addItem(shown);
        combo.setItemData(combo.count() - 1, parts, parts_role);
        combo.setItemData(
            combo.count() - 1,
            shown.size() > long_style_name ? shown + QLatin1Char('\n') + parts : parts,
            Qt::ToolTipRole);
    }
    bool separated = census.names.empty();
    for (const auto kind : {document::break_kind::section, document::break_kind::page}) {
        const bool section = kind == document::break_kind::section;
        if (census.breaks_at(kind) == 0) continue;
        if (!separated) combo.insertSeparator(combo.count());
        separated = true;
        combo.addItem(QString::fromLatin1(section ? section_break_entry : page_break_entry));
        combo.setItemData(combo.count() - 1, parts_tooltip(census.parts_at(kind)), Qt::ToolTipRole);
        combo.setItemData(combo.count() - 1, parts_tooltip(census.parts_at(kind)), parts_role);
        combo.setItemData(combo.count() - 1, 1 + static_cast<int>(kind), break_role);
    }
    std::size_t headings_before = 0;
    for (const int level : {1, 2}) {
        const auto& at_level = census.headings_to(level);
        if (at_level.breaks == headings_before) continue;
        headings_before = at_level.breaks;
        if (!separated) combo.insertSeparator(combo.count());
        separated = true;
        combo.addItem(QString::fromUtf8(level == 1 ? level_1_entry : levels_1_2_entry));
        const int entry = combo.count() - 1;
        combo.setItemData(entry, parts_tooltip(at_level.parts), Qt::ToolTipRole);
        combo.setItemData(entry, 1 + static_cast<int>(document::break_kind::outline_level),
                          break_role);
        combo.setItemData(entry, level, level_role);
    }
}

std::optional<document::break_kind> entry_breaks(const QComboBox& combo, int index) {
    if (index < 0 || index >= combo.count()) return std::nullopt;
    const int marked = combo.itemData(index, break_role).toInt();
    if (marked <= 0) return std::nullopt;
    return static_cast<document::break_kind>(marked - 1);
}

int entry_outline_level(const QComboBox& combo, int index) {
    if (index < 0 || index >= combo.count()) return document::lowest_outline_level;
    const int level = combo.itemData(index, level_role).toInt();
    return level > 0 ? level : document::lowest_outline_level;
}

}  // namespace quirelane::ui
