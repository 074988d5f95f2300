// The window as screen readers and other assistive tools see it: through Qt's accessibility
// interfaces, which the desktop's accessibility bridge (AT-SPI on Linux) reads.
#include <QAccessible>
#include <QCheckBox>

#include "window_fixture.h"

namespace quirelane::test {
namespace {

using accessibility = window_test;

QString accessible_text(QWidget* widget, QAccessible::Text what) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(what) : QString();
}

// Every control, and the labels that say what was chosen and how far a run is, has a name a
// screen reader announces and a description of what it does or shows.
TEST_F(accessibility, every_control_has_a_name_and_a_description) {
    struct control_case {
        const char* object_name;
        QAccessible::Role role;
        const char* name;  // the exact accessible name
    };
    for (const auto& [object_name, role, name] : std::vector<control_case>{
             {"btn_file", QAccessible::Button, "Choose Source File"},
             {"lbl_file", QAccessible::StaticText, "No file selected"},
             {"combo_styles", QAccessible::ComboBox, "Splitting Style"},
             {"btn_folder", QAccessible::Button, "Choose Output Folder"},
             {"lbl_folder", QAccessible::StaticText, "No folder selected"},
             {"lbl_percent", QAccessible::StaticText, "0%"},
             {"progress", QAccessible::ProgressBar, "Progress"},
             {"btn_run", QAccessible::Button, "Start Process"},
             {"btn_stop", QAccessible::Button, "Stop"},
             {"chk_standalone", QAccessible::CheckBox, "Make each part stand alone"}}) {
        SCOPED_TRACE(object_name);
        QWidget* widget = child<QWidget>(object_name);
        ASSERT_NE(widget, nullptr);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), role);
        EXPECT_EQ(face->text(QAccessible::Name), name);
        EXPECT_FALSE(face->text(QAccessible::Description).isEmpty());
    }
    // The captions are tied to what they name, which assistive tools announce with them.
    EXPECT_EQ(label("lbl_style")->buddy(), combo());
    EXPECT_EQ(label("lbl_progress")->buddy(), bar());
}

// The window is announced as an application's frame named by its title, not as a filler, and the
// frames inside it as panels, not as more windows.
TEST_F(accessibility, the_window_is_a_frame_named_quirelane) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(root.get());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Window);
    EXPECT_EQ(face->text(QAccessible::Name), "Quirelane");
    EXPECT_FALSE(face->text(QAccessible::Description).isEmpty());
    struct holder_case {
        const char* object_name;
        QAccessible::Role role;
    };
    for (const auto& [object_name, role] :
         std::vector<holder_case>{{"main_frame", QAccessible::Pane},
                                  {"progress_row", QAccessible::Grouping},
                                  {"button_row", QAccessible::Grouping}}) {
        QAccessibleInterface* holder =
            QAccessible::queryAccessibleInterface(child<QWidget>(object_name));
        ASSERT_NE(holder, nullptr) << object_name;
        EXPECT_EQ(holder->role(), role) << object_name;
    }
    // Its controls are reached through it.
    bool reaches_the_drop_down = false;
    std::vector<QAccessibleInterface*> pending = {face};
    while (!pending.empty()) {
        QAccessibleInterface* next = pending.back();
        pending.pop_back();
        if (next->object() == combo()) reaches_the_drop_down = true;
        for (int i = 0; i < next->childCount(); ++i) pending.push_back(next->child(i));
    }
    EXPECT_TRUE(reaches_the_drop_down);
}

// The parts a run at the selected style writes are told by the closed drop-down itself, as its
// tooltip and its accessible description, and follow the selection; the list's entries keep
// theirs.
TEST_F(accessibility, the_closed_drop_down_tells_the_selected_styles_parts) {
    const QString no_style_yet = accessible_text(combo(), QAccessible::Description);
    EXPECT_FALSE(no_style_yet.isEmpty());
    EXPECT_TRUE(combo()->toolTip().isEmpty());

    // Heading 1 cuts three times; Title once, at the first paragraph: the whole document.
    write_docx(dir / "book.docx",
               para("Book", "Title") + para("One", "Heading1") + para("x") +
                   para("Two", "Heading1") + para("Three", "Heading1"),
               heading_styles);
    dialogs->file_answers.push_back(QString::fromStdString((dir / "book.docx").string()));
    button("btn_file")->click();
    EXPECT_TRUE(wait_for_styles());
    struct selection_case {
        QString style;
        QString told;
    };
    for (const auto& [style, told] :
         std::vector<selection_case>{{"Heading 1", "Writes 4 parts"},
                                     {"Title", "Writes 1 part: the whole document"},
                                     {"Heading 1", "Writes 4 parts"}}) {
        SCOPED_TRACE(style.toStdString());
        combo()->setCurrentIndex(combo()->findText(style));
        ASSERT_EQ(combo()->currentText(), style);
        EXPECT_EQ(combo()->toolTip(), told);
        EXPECT_EQ(accessible_text(combo(), QAccessible::Description), told);
        EXPECT_EQ(combo()->itemData(combo()->currentIndex(), Qt::ToolTipRole).toString(), told);
    }

    // A document without body paragraphs empties the list: nothing selected, nothing counted.
    write_docx(dir / "empty.docx", "<w:sectPr/>", heading_styles);
    app->choose_input_file(QString::fromStdString((dir / "empty.docx").string()));
    EXPECT_TRUE(wait_for_styles());
    ASSERT_EQ(combo()->count(), 0);
    EXPECT_TRUE(combo()->toolTip().isEmpty());
    EXPECT_EQ(accessible_text(combo(), QAccessible::Description), no_style_yet);
}

}  // namespace
}  // namespace quirelane::test
