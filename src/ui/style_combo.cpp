#include "ui/style_combo.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace quirelane::ui {

style_combo::style_combo(QWidget* parent) : QComboBox(parent) {
    // A list that drops down under the box, so that it keeps to max_shown_styles entries (under a
    // style sheet, a combo box pops its list up over itself, as tall as it likes).
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    setMaxVisibleItems(max_shown_styles);
    // The width follows the window, never the longest name.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    view()->setTextElideMode(Qt::ElideMiddle);
}

QString style_combo::shown_text(const QString& text) const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(text, Qt::ElideMiddle, field.width());
}

void style_combo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shown_text(option.currentText);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace quirelane::ui
