// The window as people use it: what a run does to a folder an earlier split wrote into, the
// reading of styles off the window's thread, the preview, the keyboard, long style lists, the
// size on a small screen and what the boxes say.
#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QScreen>
#include <fstream>
#include <functional>
#include <iostream>

#include "ui/app_main.h"
#include "ui/style_combo.h"
#include "ui/style_entries.h"
#include "ui/window_size.h"
#include "window_fixture.h"

namespace quirelane::test {
namespace {

using window_use = window_test;

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

std::vector<std::string> part_files(const std::filesystem::path& folder) {
    return engine::part_files_in(folder);
}

// A document of chapters with the given titles, each a "Heading 1" paragraph and some text.
void write_book(const std::filesystem::path& path, const std::vector<std::string>& titles) {
    std::string body;
    for (const auto& title : titles) body += para(title, "Heading1") + para("text");
    write_docx(path, body, heading_styles);
}

const std::vector<std::string> six = {"Intro", "Methods", "Data", "Results", "Summary", "Notes"};
const std::vector<std::string> three = {"Intro", "Results", "Summary"};

class earlier_split : public window_test {
  protected:
    // Six chapters split into out/, then the document revised to three and chosen again.
    void split_six_then_revise() {
        write_book(dir / "book.docx", six);
        std::filesystem::create_directory(dir / "out");
        choose(dir / "book.docx", dir / "out");
        button("btn_run")->click();
        ASSERT_TRUE(wait_for_boxes(1));
        ASSERT_EQ(dialogs->boxes[0].title, "Done");
        dialogs->boxes.clear();
        write_book(dir / "book.docx", three);
        choose_file(dir / "book.docx");
    }
};

TEST_F(earlier_split, asks_once_and_on_replace_trashes_the_parts_the_run_does_not_write) {
    split_six_then_revise();
    dialogs->replace_answers.push_back(true);
    button("btn_run")->click();
    ASSERT_TRUE(wait_for_boxes(2));
    ASSERT_EQ(dialogs->boxes[0].type, fake_dialogs::kind::question);
    EXPECT_EQ(dialogs->boxes[0].message,
              qpath(dir / "out") +
                  " already holds 1 file this run replaces and 5 parts of an earlier split it "
                  "does not write.");
    EXPECT_EQ(dialogs->boxes[1].title, "Done");
    EXPECT_EQ(dialogs->boxes[1].message, "Successfully created 3 files!");
    EXPECT_EQ(trash->moved.size(), 5u);
    EXPECT_EQ(file_names(dir / "out"),
              (std::vector<std::string>{"01_Intro.docx", "02_Results.docx", "03_Summary.docx"}));
}

TEST_F(earlier_split, cancel_writes_nothing_and_leaves_the_window_idle) {
    split_six_then_revise();
    const auto before = file_names(dir / "out");
    button("btn_run")->click();  // no answer queued: Cancel
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(dialogs->boxes[0].type, fake_dialogs::kind::question);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("btn_run")->isEnabled(); }));
    EXPECT_FALSE(button("btn_stop")->isEnabled());
    QTest::qWait(50);
    EXPECT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(file_names(dir / "out"), before);
    EXPECT_TRUE(trash->moved.empty());
}

TEST_F(earlier_split, a_trash_that_refuses_stops_the_run_before_it_writes) {
    split_six_then_revise();
    trash->refuses = true;
    dialogs->replace_answers.push_back(true);
    button("btn_run")->click();
    ASSERT_TRUE(wait_for_boxes(2));
    EXPECT_EQ(dialogs->boxes[1].type, fake_dialogs::kind::error);
    EXPECT_TRUE(
        dialogs->boxes[1].message.startsWith("Failed to move the earlier parts to the trash"));
    EXPECT_EQ(file_names(dir / "out").size(), 6u);
    EXPECT_TRUE(button("btn_run")->isEnabled());
}

TEST_F(window_use, a_run_into_an_empty_or_new_folder_asks_nothing) {
    write_book(dir / "book.docx", three);
    std::filesystem::create_directory(dir / "empty");
    std::filesystem::create_directory(dir / "other");
    std::ofstream(dir / "other" / "notes.docx") << "not a part";
    for (const char* folder : {"empty", "other"}) {
        dialogs->boxes.clear();
        choose(dir / "book.docx", dir / folder);
        button("btn_run")->click();
        ASSERT_TRUE(wait_for_boxes(1)) << folder;
        EXPECT_EQ(dialogs->boxes[0].title, "Done") << folder;
        EXPECT_EQ(part_files(dir / folder).size(), 3u) << folder;
    }
}

TEST_F(window_use, styles_are_read_off_the_windows_thread_and_the_newest_choice_wins) {
    write_book(dir / "first.docx", six);
    write_docx(dir / "second.docx", para("A", "Title"), heading_styles);
    app->choose_input_file(qpath(dir / "first.docx"));
    // Reading: the window says so, and its list is not yet the document's.
    EXPECT_TRUE(app->reading_styles());
    EXPECT_EQ(label("lbl_parts")->text(), "Reading styles…");
    EXPECT_EQ(root->cursor().shape(), Qt::BusyCursor);
    app->choose_input_file(qpath(dir / "second.docx"));
    ASSERT_TRUE(wait_for_styles());
    EXPECT_EQ(style_entries(), (std::vector<QString>{"Title"}));
    EXPECT_EQ(label("lbl_file")->text(), "second.docx");
    EXPECT_EQ(label("lbl_parts")->text(), "Writes 1 part: the whole document");
    EXPECT_NE(root->cursor().shape(), Qt::BusyCursor);
}

TEST_F(window_use, start_pressed_while_styles_are_read_runs_at_the_new_documents_style) {
    write_book(dir / "book.docx", three);
    std::filesystem::create_directory(dir / "out");
    dialogs->folder_answers.push_back(qpath(dir / "out"));
    button("btn_folder")->click();
    app->choose_input_file(qpath(dir / "book.docx"));
    button("btn_run")->click();
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(dialogs->boxes[0].message, "Successfully created 3 files!");
}

TEST_F(window_use, the_preview_lists_the_names_a_run_would_write_and_the_count_is_shown) {
    std::vector<std::string> titles;
    for (int i = 1; i <= 1200; ++i) titles.push_back("Chapter " + std::to_string(i));
    write_book(dir / "big.docx", titles);
    choose_file(dir / "big.docx");
    EXPECT_EQ(label("lbl_parts")->text(), "Writes 1200 parts");
    button("btn_preview")->click();
    auto* list = root->findChild<QListWidget*>("list_preview");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 1200; }, 60000));
    EXPECT_EQ(list->item(0)->text(), "01_Chapter_1.docx");
    EXPECT_EQ(list->item(1199)->text(), "1200_Chapter_1200.docx");
    EXPECT_EQ(root->findChild<QLabel*>("lbl_preview")->text(),
              "A run over big.docx writes 1200 files:");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()) == false);
    // Nothing was written: the folder holds the document alone.
    EXPECT_EQ(file_names(dir.path()), (std::vector<std::string>{"big.docx"}));
    // A new choice of option is previewed again.
    child<QCheckBox>("chk_standalone")->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 1200; }, 60000));
}

struct access_key_case {
    Qt::Key key;
    const char* opens;  // what the key leads to
};

TEST_F(window_use, access_keys_and_shortcuts_reach_every_control) {
    root->show();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    button("btn_file")->setFocus();
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    };
    key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs->file_dialogs, 1);
    // Each control's access key: Alt and the underlined letter, which is the only mark (a button
    // pressed by its key clicks a moment later, as it shows itself pressed).
    struct access_key {
        Qt::Key key;
        const char* control;
        std::function<bool()> done;
    };
    for (const auto& [letter, control, done] : std::vector<access_key>{
             {Qt::Key_C, "btn_file", [&] { return dialogs->file_dialogs == 2; }},
             {Qt::Key_O, "btn_folder", [&] { return dialogs->folder_dialogs == 1; }},
             {Qt::Key_S, "combo_styles", [&] { return QApplication::focusWidget() == combo(); }},
             {Qt::Key_A, "chk_standalone",
              [&] { return child<QCheckBox>("chk_standalone")->isChecked(); }},
             {Qt::Key_P, "btn_run", [&] { return dialogs->boxes.size() == 1; }},
             // Last: the preview opens a window of its own, which may take the keys after it.
             {Qt::Key_V, "btn_preview",
              [&] { return root->findChild<QWidget*>("preview") != nullptr; }}}) {
        button("btn_file")->setFocus();
        key(letter, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor(done, 2000)) << control;
    }
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].message, "Please select file and folder first!");
    if (auto* preview = root->findChild<QWidget*>("preview")) preview->close();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    button("btn_file")->setFocus();
    // Escape closes the idle window, as Ctrl+Q does.
    key(Qt::Key_Escape);
    EXPECT_FALSE(root->isVisible());
    root->show();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    button("btn_file")->setFocus();
    key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(root->isVisible());
}

TEST_F(window_use, after_a_run_focus_is_back_on_start) {
    write_book(dir / "book.docx", three);
    std::filesystem::create_directory(dir / "out");
    choose(dir / "book.docx", dir / "out");
    root->show();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    button("btn_run")->setFocus();
    QTest::keyClick(button("btn_run"), Qt::Key_Space);
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(QApplication::focusWidget(), button("btn_run"));
    // The next Space starts a run, not the option.
    EXPECT_FALSE(child<QCheckBox>("chk_standalone")->isChecked());
}

TEST_F(window_use, a_long_list_scrolls_and_a_long_name_is_elided_in_the_middle_and_told_whole) {
    std::string body;
    std::vector<std::pair<std::string, std::string>> styles = {{"Normal", "Normal"}};
    const std::string long_name = "Chapter heading " + std::string(90, 'x') + " of the annex end";
    for (int i = 0; i < 40; ++i) {
        const std::string id = "S" + std::to_string(i);
        styles.emplace_back(id, "Style " + std::to_string(100 + i));
        body += para("p", id);
    }
    styles.emplace_back("Long", long_name);
    body = para("Long", "Long") + body;
    write_docx(dir / "many.docx", body, styles);
    choose_file(dir / "many.docx");
    ASSERT_EQ(combo()->count(), 41);
    EXPECT_EQ(combo()->maxVisibleItems(), 20);
    EXPECT_EQ(combo()->view()->textElideMode(), Qt::ElideMiddle);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    combo()->setCurrentIndex(0);
    ASSERT_EQ(combo()->currentText().toStdString(), long_name);
    const QString shown =
        static_cast<ui::style_combo*>(combo())->shown_text(combo()->currentText());
    EXPECT_TRUE(shown.startsWith("Chapter")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("annex end")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(combo()->toolTip(),
              QString::fromStdString(long_name) + "\nWrites 1 part: the whole document");
    EXPECT_EQ(label("lbl_parts")->text(), "Writes 1 part: the whole document");
    // The list's width follows the window, not the longest name.
    EXPECT_LE(combo()->width(), 400);
    combo()->showPopup();
    QTest::qWait(50);
    const int row = combo()->view()->sizeHintForRow(0);
    EXPECT_LE(combo()->view()->height(), 21 * row + 10);
    combo()->hidePopup();
}

struct size_case {
    const char* what;
    QSize available;
    QSize frame;
    QSize fitted;
};

TEST(window_size, opens_no_larger_than_the_screens_available_area) {
    for (const auto& c : std::vector<size_case>{
             {"a large screen", QSize(1920, 1050), QSize(0, 30), QSize(460, 520)},
             // At a scale factor of 2, a screen of 1000 pixels with a panel is 480 points high.
             {"a small screen at scale 2", QSize(960, 480), QSize(0, 30), QSize(460, 450)},
             {"a narrow screen", QSize(400, 700), QSize(4, 30), QSize(396, 520)},
             {"no screen size known", QSize(), QSize(0, 30), QSize(460, 520)}}) {
        EXPECT_EQ(ui::size_within(QSize(460, 520), c.available, c.frame), c.fitted) << c.what;
    }
}

TEST_F(window_use, a_window_larger_than_the_screen_is_fitted_to_it_when_shown) {
    const QRect available = root->screen()->availableGeometry();
    root->resize(available.width() + 120, available.height() + 440);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    EXPECT_LE(root->frameGeometry().height(), available.height());
    EXPECT_LE(root->frameGeometry().width(), available.width());
    EXPECT_TRUE(available.contains(root->frameGeometry())) << root->frameGeometry().y();
}

TEST_F(window_use, a_focused_button_has_a_border_in_the_accent_colour) {
    root->show();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    const auto border_at = [&](QPushButton* b) {
        const QImage face = b->grab().toImage();
        return std::pair{face.pixelColor(face.width() / 2, 0).name(),
                         face.pixelColor(face.width() / 2, 1).name()};
    };
    QPushButton* folder = button("btn_folder");
    const auto unfocused = border_at(folder);
    const QSize size = folder->size();
    folder->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(folder->hasFocus());
    EXPECT_EQ(border_at(folder), (std::pair<QString, QString>{"#0071e3", "#0071e3"}));
    EXPECT_NE(unfocused.second, "#0071e3");
    // The mark does not change the button's size.
    EXPECT_EQ(folder->size(), size);
}

TEST_F(window_use, the_window_can_be_made_smaller_than_its_controls_want) {
    EXPECT_LT(root->minimumSize().height(), 520);
    root->resize(460, 300);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    EXPECT_LE(root->height(), 300);
}

TEST_F(window_use, the_done_box_says_which_document_went_into_which_folder) {
    write_book(dir / "book.docx", three);
    std::filesystem::create_directory(dir / "out");
    choose(dir / "book.docx", dir / "out");
    button("btn_run")->click();
    // A document chosen during the run is not the one the box names.
    write_book(dir / "other.docx", six);
    choose_file(dir / "other.docx");
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(dialogs->boxes[0].message, "Successfully created 3 files!");
    EXPECT_EQ(dialogs->boxes[0].details, "book.docx was split into " + qpath(dir / "out"));
}

TEST_F(window_use, a_failed_write_says_how_many_parts_were_saved) {
    write_book(dir / "book.docx", three);
    std::ofstream(dir / "not a folder") << "x";
    choose(dir / "book.docx", dir / "not a folder");
    button("btn_run")->click();
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(dialogs->boxes[0].type, fake_dialogs::kind::error);
    EXPECT_TRUE(dialogs->boxes[0].message.startsWith("Process failed: "));
    EXPECT_EQ(dialogs->boxes[0].details,
              "0 of 3 parts were saved in " + qpath(dir / "not a folder"));
}

TEST_F(window_use, open_folder_without_a_file_manager_says_so_and_shows_the_path) {
    write_book(dir / "book.docx", three);
    std::filesystem::create_directory(dir / "out");
    choose(dir / "book.docx", dir / "out");
    dialogs->press_open_folder = true;
    dialogs->file_manager_opens = false;
    button("btn_run")->click();
    ASSERT_TRUE(wait_for_boxes(2));
    EXPECT_EQ(dialogs->boxes[1].type, fake_dialogs::kind::error);
    EXPECT_EQ(dialogs->boxes[1].message, "No file manager opened the folder.");
    EXPECT_EQ(dialogs->boxes[1].details, qpath(dir / "out"));
}

TEST_F(window_use, a_refused_drop_is_told_and_the_file_label_says_dropping_works) {
    EXPECT_TRUE(label("lbl_file")->toolTip().contains("Drop a Word document"));
    EXPECT_TRUE(label("lbl_file")->accessibleDescription().contains("drop"))
        << label("lbl_file")->accessibleDescription().toStdString();
    std::ofstream(dir / "notes.txt") << "text";
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(qpath(dir / "notes.txt"))});
    const QPoint at(root->width() / 2, root->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root.get(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root.get(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].message, "notes.txt is not a Word document.");
    EXPECT_TRUE(app->state().input_file().empty());
}

TEST_F(window_use, a_long_run_that_ends_while_the_window_is_away_is_notified) {
    app->set_notice_after(std::chrono::milliseconds(0));
    write_book(dir / "book.docx", three);
    std::filesystem::create_directory(dir / "out");
    choose(dir / "book.docx", dir / "out");
    root->show();
    // Another window is active: the end is told, and focus stays where it is.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    button("btn_run")->click();
    ASSERT_TRUE(wait_for_boxes(1));
    ASSERT_EQ(notifier->told.size(), 1u);
    EXPECT_EQ(notifier->told[0].first, "Quirelane: Done");
    EXPECT_EQ(notifier->told[0].second, "book.docx was split into " + qpath(dir / "out"));
    EXPECT_TRUE(elsewhere.isActiveWindow());
    // With the window active, the box alone tells it.
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    dialogs->replace_answers.push_back(true);
    button("btn_run")->click();
    ASSERT_TRUE(wait_for_boxes(3));
    EXPECT_EQ(notifier->told.size(), 1u);
}

struct argument_case {
    const char* what;
    QStringList arguments;
    std::optional<QString> document;
};

TEST(document_argument, takes_the_first_path_or_file_url_as_an_absolute_path) {
    const QString here = QDir::currentPath();
    for (const auto& c : std::vector<argument_case>{
             {"none", {}, std::nullopt},
             {"a path", {"/home/ann/report.docx"}, "/home/ann/report.docx"},
             {"a relative path", {"report.docx"}, here + "/report.docx"},
             {"a file URL", {"file:///home/ann/My%20report.docx"}, "/home/ann/My report.docx"},
             {"options before it", {"--verbose", "/a/b.docx"}, "/a/b.docx"},
             {"a name like an option after --", {"--", "-draft.docx"}, here + "/-draft.docx"},
             {"the first of two", {"/a/one.docx", "/a/two.docx"}, "/a/one.docx"}}) {
        // As the system writes an absolute path (on Windows with its drive).
        const std::optional<QString> expected =
            c.document ? std::optional(QFileInfo(*c.document).absoluteFilePath()) : std::nullopt;
        EXPECT_EQ(ui::document_argument(c.arguments), expected) << c.what;
    }
}

// The accessibility tree below `a`, one line a node: role, name, description.
void print_tree(QAccessibleInterface* a, int depth) {
    if (a == nullptr || depth > 6) return;
    std::cout << std::string(2 * depth, ' ') << "role " << a->role() << " \""
              << a->text(QAccessible::Name).toStdString() << "\" \""
              << a->text(QAccessible::Description).toStdString() << "\"\n";
    for (int i = 0; i < a->childCount(); ++i) print_tree(a->child(i), depth + 1);
}

// What assistive tools are told of the controls this window gained (the tree is printed).
TEST_F(window_use, the_new_controls_are_named_and_described_for_assistive_tools) {
    write_book(dir / "book.docx", three);
    choose_file(dir / "book.docx");
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    struct expected_node {
        const char* object;
        QAccessible::Role role;
        const char* name;
    };
    for (const auto& [object, role, name] :
         std::vector<expected_node>{{"style_caption_row", QAccessible::Grouping, ""},
                                    {"lbl_parts", QAccessible::StaticText, "Writes 3 parts"},
                                    {"combo_row", QAccessible::Grouping, ""},
                                    {"btn_preview", QAccessible::Button, "Preview"}}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(child<QWidget>(object));
        ASSERT_NE(a, nullptr) << object;
        EXPECT_EQ(a->role(), role) << object;
        EXPECT_EQ(a->text(QAccessible::Name), name) << object;
        if (role != QAccessible::Grouping) {
            EXPECT_FALSE(a->text(QAccessible::Description).isEmpty()) << object;
        }
    }
    print_tree(QAccessible::queryAccessibleInterface(child<QWidget>("style_caption_row")), 0);
    print_tree(QAccessible::queryAccessibleInterface(child<QWidget>("combo_row")), 0);
    button("btn_preview")->click();
    auto* list = root->findChild<QListWidget*>("list_preview");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 3; }, 60000));
    QAccessibleInterface* preview =
        QAccessible::queryAccessibleInterface(root->findChild<QWidget*>("preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->role(), QAccessible::Dialog);
    EXPECT_EQ(preview->text(QAccessible::Name), "Preview");
    QAccessibleInterface* names = QAccessible::queryAccessibleInterface(list);
    EXPECT_EQ(names->role(), QAccessible::List);
    EXPECT_EQ(names->text(QAccessible::Name), "Files a run would write");
    EXPECT_EQ(names->text(QAccessible::Description), "A run over book.docx writes 3 files:");
    print_tree(preview, 0);
}

}  // namespace
}  // namespace quirelane::test
