#pragma once

#include <QLabel>
#include <QString>

class QTextLayout;

namespace quirelane::ui {

// A label showing a file's or a folder's name whole, however long: its lines break at spaces,
// and inside a word where no space allows a break, and each line is placed by the label's
// horizontal alignment. text() stays the name as given. It reports the height its lines need
// for a width, so a layout gives it as many lines as the name takes.
class name_label final : public QLabel {
  public:
    name_label(const QString& text, QWidget* parent);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Lays the text out in lines `width` pixels wide and returns their height.
    qreal lay_out(QTextLayout& layout, qreal width) const;
};

}  // namespace quirelane::ui
