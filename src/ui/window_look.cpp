#include "ui/window_look.h"

#include <QFontDatabase>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>
#include <cmath>
#include <memory>

namespace quirelane::ui {

QString font_family() {
    static const QString family = [] {
        const char* const candidates[] = {
            "SF Pro Display", "SF Pro Text", "Helvetica Neue",  "Inter",    "Cantarell",
            "Noto Sans",      "DejaVu Sans", "Liberation Sans", "Segoe UI", "Arial"};
        for (const char* candidate : candidates) {
            if (QFontDatabase::hasFamily(QString::fromLatin1(candidate))) {
                return QString::fromLatin1(candidate);
            }
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QPalette window_palette(const window_colors& colors) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette fusion_palette = fusion->standardPalette();
    // Setting each role marks it as set: a role left unset would be filled in from the
    // desktop's palette when the palette is given to the application.
    QPalette palette;
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = static_cast<QPalette::ColorGroup>(g);
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = static_cast<QPalette::ColorRole>(r);
            if (role == QPalette::NoRole) continue;
            palette.setBrush(group, role, fusion_palette.brush(group, role));
        }
    }
    const QColor background(colors.bg_color);
    const QColor text(colors.text_color);
    const QColor accent(colors.accent_color);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, accent);
    }
    // Disabled texts keep Fusion's grey; backgrounds are the window's in every state.
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::Button, background);
    }
    return palette;
}

void show_drop_target(QWidget& main_frame, bool shown) {
    if (main_frame.property(drop_target).toBool() == shown) return;
    main_frame.setProperty(drop_target, shown);
    // A style sheet reads dynamic properties when it polishes the widget.
    main_frame.style()->unpolish(&main_frame);
    main_frame.style()->polish(&main_frame);
    main_frame.update();
}

// A variant of TLabel ("Sub.TLabel", ...) is a more specific rule than TLabel and so takes the
// TLabel settings it does not set itself.
QString window_style_sheet(const window_colors& colors, std::optional<double> pixels_per_point) {
    const QString family = font_family();
    const auto font = [&](int points, bool bold) {
        const QString size =
            pixels_per_point ? QStringLiteral("%1px").arg(std::lround(points * *pixels_per_point))
                             : QStringLiteral("%1pt").arg(points);
        return QStringLiteral("font-family: \"%1\"; font-size: %2; font-weight: %3;")
            .arg(family, size, bold ? QStringLiteral("bold") : QStringLiteral("normal"));
    };
    // The "clam" theme's own colours for a button's border and disabled state.
    const QString theme_border = QStringLiteral("#9e9a91");
    const QString theme_disabled_bg = QStringLiteral("#dcdad5");
    const QString theme_disabled_fg = QStringLiteral("#999999");

    QStringList rules;
    // TFrame; the main frame's border shows in the accent colour while it is a drop target.
    rules << QStringLiteral(
                 "QFrame#main_frame, #main_frame QFrame[named_style=\"TFrame\"] "
                 "{ background-color: %1; border: none; }")
                 .arg(colors.bg_color);
    rules << QStringLiteral("QFrame#main_frame { border: %1px solid %2; border-radius: 6px; }")
                 .arg(main_frame_border)
                 .arg(colors.bg_color);
    rules << QStringLiteral("QFrame#main_frame[%1=\"true\"] { border-color: %2; }")
                 .arg(QString::fromLatin1(drop_target), colors.accent_color);
    // TLabel
    rules << QStringLiteral("#main_frame QLabel { background-color: %1; color: %2; %3 }")
                 .arg(colors.bg_color, colors.text_color, font(11, false));
    // Header.TLabel
    rules << QStringLiteral("#main_frame QLabel[named_style=\"Header.TLabel\"] { %1 color: %2; }")
                 .arg(font(16, true), colors.text_color);
    // Sub.TLabel
    rules << QStringLiteral("#main_frame QLabel[named_style=\"Sub.TLabel\"] { %1 color: %2; }")
                 .arg(font(10, false), colors.secondary_text);
    // Percent.TLabel
    rules << QStringLiteral("#main_frame QLabel[named_style=\"Percent.TLabel\"] { %1 color: %2; }")
                 .arg(font(10, true), colors.accent_color);
    // TCheckbutton: the option row, in the labels' colours.
    rules << QStringLiteral(
                 "#main_frame QCheckBox { background-color: %1; color: %2; %3 spacing: 6px; }")
                 .arg(colors.bg_color, colors.text_color, font(10, false));
    // TButton: the theme's disabled look, then enabled, then the pointer over an enabled button.
    rules << QStringLiteral(
                 "#main_frame QPushButton { %1 background-color: %2; color: %3; "
                 "border: 1px solid %4; border-radius: 3px; padding: 5px; }")
                 .arg(font(10, false), theme_disabled_bg, theme_disabled_fg, theme_border);
    rules << QStringLiteral(
                 "#main_frame QPushButton:enabled { background-color: #ffffff; color: %1; }")
                 .arg(colors.text_color);
    rules << QStringLiteral("#main_frame QPushButton:enabled:hover { background-color: #e8e8ed; }");
    // Focus: a border of two pixels in the accent colour, the padding one less, so that the
    // button keeps its size.
    rules << QStringLiteral("#main_frame QPushButton:focus { border: 2px solid %1; padding: 4px; }")
                 .arg(colors.accent_color);
    // "Preview" stands beside the drop-down at its height: less padding above and below, so that
    // its text and the underline of its access key show whole.
    rules << QStringLiteral("#main_frame QPushButton#btn_preview { padding: 1px 8px; }");
    rules << QStringLiteral("#main_frame QPushButton#btn_preview:focus { padding: 0px 7px; }");
    // Apple.Horizontal.TProgressbar: trough and border "#e1e1e1", an 8-pixel bar in the accent
    // colour, its light and dark edges in the accent colour too.
    rules << QStringLiteral(
        "#main_frame QProgressBar[named_style=\"Apple.Horizontal.TProgressbar\"] "
        "{ background-color: #e1e1e1; border: 1px solid #e1e1e1; "
        "border-radius: 0px; min-height: 8px; max-height: 8px; }");
    rules << QStringLiteral(
                 "#main_frame QProgressBar[named_style=\"Apple.Horizontal.TProgressbar\"]"
                 "::chunk { background-color: %1; border: 1px solid %1; }")
                 .arg(colors.accent_color);
    return rules.join(QLatin1Char('\n'));
}

}  // namespace quirelane::ui
