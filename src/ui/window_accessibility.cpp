#include "ui/window_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <utility>
#include <vector>

namespace quirelane::ui {
namespace {

// The accessible role given to a widget whose own class would give it none that fits: a plain
// widget is a filler, a frame is taken for a window.
constexpr const char* accessible_role = "quirelane_accessible_role";

QAccessibleInterface* interface_with_role(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    const QVariant role = widget->property(accessible_role);
    if (!role.isValid()) return nullptr;
    return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

// What each holder of the window's controls is to assistive tools: the window an application's
// frame, named by its title; the frames inside it panels that group its controls.
const std::vector<std::pair<const char*, QAccessible::Role>> holder_roles = {
    {"main_frame", QAccessible::Pane},     {"style_caption_row", QAccessible::Grouping},
    {"combo_row", QAccessible::Grouping},  {"progress_row", QAccessible::Grouping},
    {"button_row", QAccessible::Grouping},
};

struct control_description {
    const char* object_name;
    const char* name;  // null: the control's own text names it
    const char* description;
};

const std::vector<control_description> descriptions = {
    {"btn_file", nullptr, "Opens a file dialog to choose the .docx document to split"},
    {"lbl_file", nullptr,
     "The name of the document to split; dropping a Word document on the window chooses it"},
    {"lbl_parts", nullptr, "How many parts a run at the selected style writes"},
    {"btn_preview", nullptr,
     "Lists the names of the files a run at the selected style would write, writing nothing"},
    {"lbl_style", nullptr, "Names the drop-down of paragraph styles below it"},
    {"btn_folder", nullptr, "Opens a folder dialog to choose where the parts are saved"},
    {"lbl_folder", nullptr, "The name of the folder the parts are saved in"},
    {"lbl_progress", nullptr, "Names the progress of the run beside and below it"},
    {"lbl_percent", nullptr, "How much of the document the run has split"},
    {"progress", "Progress", "How much of the document the run has split"},
    {"btn_run", nullptr,
     "Splits the document before each paragraph of the chosen style and saves the parts in the "
     "chosen folder"},
    {"btn_stop", nullptr,
     "Stops the run: the parts already saved stay, the part being written is dropped"},
    {"chk_standalone", nullptr,
     "Each part keeps its numbers, its own page setup, headers and footers, and only the "
     "bookmarks and comments whose both ends it holds"},
};

}  // namespace

void describe_controls(QWidget& root) {
    static const bool installed = [] {
        QAccessible::installFactory(interface_with_role);
        return true;
    }();
    (void)installed;
    root.setProperty(accessible_role, static_cast<int>(QAccessible::Window));
    // Named by its title in so many words: not every Qt release names a window by its title.
    root.setAccessibleName(root.windowTitle());
    for (const auto& [object_name, role] : holder_roles) {
        if (auto* holder = root.findChild<QWidget*>(QString::fromLatin1(object_name))) {
            holder->setProperty(accessible_role, static_cast<int>(role));
        }
    }
    root.setAccessibleDescription(
        QStringLiteral("Splits a .docx document into several .docx documents, before each "
                       "paragraph of a style"));
    for (const control_description& d : descriptions) {
        auto* widget = root.findChild<QWidget*>(QString::fromLatin1(d.object_name));
        if (widget == nullptr) continue;
        if (d.name != nullptr) widget->setAccessibleName(QString::fromLatin1(d.name));
        widget->setAccessibleDescription(QString::fromLatin1(d.description));
    }
    if (auto* combo = root.findChild<QComboBox*>(QStringLiteral("combo_styles"))) {
        // The caption "Splitting Style:" is its buddy; the name drops the caption's colon.
        combo->setAccessibleName(QStringLiteral("Splitting Style"));
    }
}

void describe_selected_style(QComboBox& combo) {
    const int selected = combo.currentIndex();
    const QString parts =
        selected >= 0 ? combo.itemData(selected, Qt::ToolTipRole).toString() : QString();
    combo.setToolTip(parts);
    combo.setAccessibleDescription(
        parts.isEmpty() ? QStringLiteral("The paragraph style to split at: choose a source "
                                         "document to list the styles of its paragraphs")
                        : parts);
}

}  // namespace quirelane::ui
