#pragma once

#include <QComboBox>

namespace quirelane::ui {

// The drop-down of styles: a name too long for it is shown elided in the middle, closed and in its
// open list, which shows at most max_shown_styles entries at once and scrolls for the rest.
class style_combo final : public QComboBox {
  public:
    static constexpr int max_shown_styles = 20;

    explicit style_combo(QWidget* parent);

    // The text the closed drop-down shows of `text` in its current width.
    QString shown_text(const QString& text) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quirelane::ui
