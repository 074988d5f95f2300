#include "ui/name_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace quirelane::ui {
namespace {

// The space around a label's text: its frame's and its margin.
QMargins padding(const QLabel& label) {
    const int m = label.margin();
    return label.contentsMargins() + QMargins(m, m, m, m);
}

int ceiling(qreal value) { return static_cast<int>(std::ceil(value)); }

}  // namespace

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

int name_label::heightForWidth(int width) const {
    // A layout may ask for a width the label never takes, such as its whole column's for a
    // label of fixed width placed in it: the lines are those of the width the label will have.
    width = std::clamp(width, minimumWidth(), std::max(minimumWidth(), maximumWidth()));
    const QMargins around = padding(*this);
    QTextLayout layout;
    const int text_width = std::max(0, width - around.left() - around.right());
    return ceiling(lay_out(layout, text_width)) + around.top() + around.bottom();
}

QSize name_label::sizeHint() const {
    // As wide as the name on one line, within the widths the label may take.
    const QMargins around = padding(*this);
    const int one_line =
        ceiling(QFontMetricsF(font()).horizontalAdvance(text())) + around.left() + around.right();
    const int width = std::clamp(one_line, minimumWidth(), maximumWidth());
    return {width, heightForWidth(width)};
}

QSize name_label::minimumSizeHint() const {
    // A character a line at worst: the name breaks anywhere.
    const QMargins around = padding(*this);
    const QSize preferred = sizeHint();
    const int one_character =
        ceiling(QFontMetricsF(font()).maxWidth()) + around.left() + around.right();
    return {std::min(one_character, preferred.width()), preferred.height()};
}

void name_label::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const int m = margin();
    const QRect area = contentsRect().marginsRemoved(QMargins(m, m, m, m));
    QTextLayout layout;
    lay_out(layout, area.width());
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, area.topLeft());
}

}  // namespace quirelane::ui
