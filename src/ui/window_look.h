#pragma once

#include <QPalette>
#include <QString>
#include <optional>

class QWidget;

namespace quirelane::ui {

// The window's colours, each as "#rrggbb".
struct window_colors {
    QString bg_color;        // window, frame and label background
    QString text_color;      // main text
    QString secondary_text;  // secondary labels
    QString accent_color;    // percentage text and progress bar
};

// The dynamic property that names a widget's style ("TButton", "Sub.TLabel", ...) in the
// window's style sheet.
inline constexpr const char* named_style = "named_style";

// The dynamic property of the main frame that is true while a document it would take is dragged
// over the window: the frame's border then takes the accent colour.
inline constexpr const char* drop_target = "drop_target";

// The width of the main frame's border, in the background colour until it shows a drop target.
inline constexpr int main_frame_border = 3;

// Shows or hides the drop-target border of `main_frame`.
void show_drop_target(QWidget& main_frame, bool shown);

// The font family the window's texts use: "SF Pro Display" when installed, else a close
// sans-serif.
QString font_family();

// The application's palette: Fusion's own light palette with the window's colours, every role of
// every colour group set, so that nothing of a dark desktop palette shows in the window, its
// drop-down list or its message boxes.
QPalette window_palette(const window_colors& colors);

// The window's named styles as one style sheet for its root. Every rule is scoped to the main
// frame, so message boxes opened on the window keep the plain Fusion look. `pixels_per_point`,
// when given, turns font sizes in points into pixels; otherwise sizes stay in points.
QString window_style_sheet(const window_colors& colors, std::optional<double> pixels_per_point);

}  // namespace quirelane::ui
