#include "ui/style_entries.h"

#include <QComboBox>

namespace quirelane::ui {

QString parts_tooltip(std::size_t parts) {
    // One part holds every element of the body: the style cuts nowhere, or only at the start.
    if (parts == 1) return QStringLiteral("Writes 1 part: the whole document");
    return QStringLiteral("Writes %1 parts").arg(parts);
}

void fill_style_entries(QComboBox& combo, const document::style_census& census) {
    combo.clear();
    for (const std::string& name : census.names) {
        combo.addItem(QString::fromStdString(name));
        combo.setItemData(combo.count() - 1, parts_tooltip(census.parts_at(name)), Qt::ToolTipRole);
    }
}

}  // namespace quirelane::ui
