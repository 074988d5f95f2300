#include "ui/name_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace quirelane::ui {

name_label::name_label(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // QLabel's own wrapping breaks at spaces only; the lines here are laid out by lay_out.
    setWordWrap(false);
}

qreal name_label::lay_out(QTextLayout& layout, qreal width) const {
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(text());
    layout.setFont(font());
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

int name_label::text_width(int width) const {
    const QMargins margins = contentsMargins();
    return std::max(0, width - margins.left() - margins.right() - 2 * margin());
}

int name_label::heightForWidth(int width) const {
    QTextLayout layout;
    const QMargins margins = contentsMargins();
    return static_cast<int>(std::ceil(lay_out(layout, text_width(width)))) + margins.top() +
           margins.bottom() + 2 * margin();
}

QSize name_label::sizeHint() const {
    // As wide as the name on one line, within the widths the label may take.
    const QMargins margins = contentsMargins();
    const int one_line =
        static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) +
        margins.left() + margins.right() + 2 * margin();
    const int width = std::clamp(one_line, minimumWidth(), maximumWidth());
    return {width, heightForWidth(width)};
}

QSize name_label::minimumSizeHint() const { return sizeHint(); }

void name_label::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area =
        contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    QTextLayout layout;
    lay_out(layout, area.width());
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, area.topLeft());
}

}  // namespace quirelane::ui
