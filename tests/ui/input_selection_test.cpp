// Choosing the source document (dialog or drop), the output folder, and the style list.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <atomic>
#include <fstream>

#include "engine/split_run.h"
#include "window_fixture.h"

namespace quirelane::test {
namespace {

using input_selection = window_test;

QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

TEST_F(input_selection, choosing_a_file_stores_it_shows_its_name_and_lists_its_styles) {
    write_docx(dir / "report.docx",
               para("A", "Title") + para("B") + para("C", "Heading1") + para("D", "Heading1"),
               heading_styles);
    dialogs->file_answers.push_back(qpath(dir / "report.docx"));
    button("btn_file")->click();
    EXPECT_EQ(dialogs->file_dialogs, 1);
    EXPECT_EQ(app->state().input_file(), (dir / "report.docx").string());
    EXPECT_EQ(label("lbl_file")->text(), "report.docx");
    EXPECT_EQ(style_entries(), (std::vector<QString>{"Heading 1", "Normal", "Title"}));
    EXPECT_EQ(combo()->currentIndex(), 0);
    EXPECT_EQ(shown_style(), "Heading 1");
    EXPECT_TRUE(dialogs->boxes.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Each row: the body of the document chosen second, after one that lists Heading 1, Normal and
// Title with Heading 1 selected; the list and the shown text afterwards.
struct list_case {
    const char* name;
    std::string body;
    std::vector<std::pair<std::string, std::string>> styles;
    std::vector<QString> entries;
    QString shown;
};

void PrintTo(const list_case& c, std::ostream* os) { *os << c.name; }

class style_list_cases : public window_test, public ::testing::WithParamInterface<list_case> {};

TEST_P(style_list_cases, replace_the_previous_list) {
    const list_case& c = GetParam();
    write_docx(dir / "first.docx", para("A", "Title") + para("B") + para("C", "Heading1"),
               heading_styles);
    write_docx(dir / "second.docx", c.body, c.styles);
    dialogs->file_answers = {qpath(dir / "first.docx"), qpath(dir / "second.docx")};
    button("btn_file")->click();
    combo()->setCurrentIndex(2);  // the user picks "Title"
    button("btn_file")->click();
    EXPECT_EQ(style_entries(), c.entries);
    EXPECT_EQ(shown_style(), c.shown);
    EXPECT_EQ(label("lbl_file")->text(), "second.docx");
    EXPECT_TRUE(dialogs->boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    window, style_list_cases,
    ::testing::Values(
        list_case{"one_name_used_many_times_is_listed_once",
                  para("1", "Heading1") + para("2", "Heading1") + para("3", "Heading1"),
                  heading_styles,
                  {"Heading 1"},
                  "Heading 1"},
        list_case{"names_in_code_point_order_first_selected",
                  para("1", "b") + para("2", "Z") + para("3", "a") + para("4", "9"),
                  {{"a", "alpha"}, {"b", "beta"}, {"Z", "Zed"}, {"9", "9 Numbered"}},
                  {"9 Numbered", "Zed", "alpha", "beta"},
                  "9 Numbered"},
        list_case{"a_document_without_paragraphs_empties_the_list_and_keeps_the_selection",
                  "<w:sectPr/>",
                  heading_styles,
                  {},
                  "Title"}),
    [](const auto& info) { return std::string(info.param.name); });

// Real documents, whose styles write from one part to several: each entry's tooltip gives the
// number of parts that a run at its style writes.
TEST_F(input_selection, each_style_entry_tells_how_many_parts_a_run_at_it_writes) {
    for (const char* name : {"word2016_title_headings_1_to_3.docx",
                             "word2007_tracked_changes_removed_heading_style.docx"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path source = test_data_dir / "corpus" / name;
        dialogs->file_answers.push_back(qpath(source));
        button("btn_file")->click();
        ASSERT_TRUE(dialogs->boxes.empty());
        ASSERT_GT(combo()->count(), 1);
        for (int i = 0; i < combo()->count(); ++i) {
            const std::string style = combo()->itemText(i).toStdString();
            const std::atomic<bool> is_running{true};
            recording_receiver receiver;
            engine::plan_process(run_request(source, style, dir.path(), is_running, receiver),
                                 [](const std::string&) {});
            ASSERT_TRUE(receiver.finished_count) << style;
            const int parts = *receiver.finished_count;
            EXPECT_EQ(combo()->itemData(i, Qt::ToolTipRole).toString(),
                      parts == 1 ? QStringLiteral("Writes 1 part: the whole document")
                                 : QStringLiteral("Writes %1 parts").arg(parts))
                << style;
        }
    }
}

TEST_F(input_selection, an_unreadable_file_shows_its_name_and_the_error_and_keeps_the_list) {
    write_docx(dir / "good.docx", para("A", "Title") + para("B", "Heading1"), heading_styles);
    std::ofstream(dir / "notes.docx") << "plain text, not a package";
    dialogs->file_answers = {qpath(dir / "good.docx"), qpath(dir / "notes.docx")};
    button("btn_file")->click();
    bool wait_cursor_during_box = true;
    dialogs->on_box = [&](const fake_dialogs::box&) {
        wait_cursor_during_box = QApplication::overrideCursor() != nullptr;
    };
    button("btn_file")->click();

    EXPECT_EQ(app->state().input_file(), (dir / "notes.docx").string());
    EXPECT_EQ(label("lbl_file")->text(), "notes.docx");
    ASSERT_NO_FATAL_FAILURE(expect_one_error_box("Failed to read styles: "));
    EXPECT_EQ(style_entries(), (std::vector<QString>{"Heading 1", "Title"}));
    EXPECT_EQ(shown_style(), "Heading 1");
    EXPECT_FALSE(wait_cursor_during_box);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(input_selection, cancelling_either_dialog_changes_nothing) {
    write_docx(dir / "report.docx", para("A", "Heading1"), heading_styles);
    choose(dir / "report.docx", dir.path());
    button("btn_file")->click();    // no answer queued: cancelled
    button("btn_folder")->click();  // likewise
    EXPECT_EQ(dialogs->file_dialogs, 2);
    EXPECT_EQ(dialogs->folder_dialogs, 2);
    EXPECT_EQ(app->state().input_file(), (dir / "report.docx").string());
    EXPECT_EQ(app->state().output_dir(), dir.path().string());
    EXPECT_EQ(label("lbl_file")->text(), "report.docx");
    EXPECT_EQ(label("lbl_folder")->text(), QString::fromStdString(dir.path().filename().string()));
    EXPECT_EQ(style_entries(), (std::vector<QString>{"Heading 1"}));
    EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(input_selection, cancelling_before_any_choice_leaves_the_initial_window) {
    button("btn_file")->click();
    button("btn_folder")->click();
    EXPECT_TRUE(app->state().input_file().empty());
    EXPECT_TRUE(app->state().output_dir().empty());
    EXPECT_EQ(label("lbl_file")->text(), "No file selected");
    EXPECT_EQ(label("lbl_folder")->text(), "No folder selected");
}

TEST_F(input_selection, a_folder_shows_its_last_component_empty_at_the_root) {
    struct folder_case {
        QString path;
        QString shown;
    };
    for (const auto& [path, shown] :
         std::vector<folder_case>{{"/home/ann/Out put", "Out put"}, {"/", ""}}) {
        dialogs->folder_answers.push_back(path);
        button("btn_folder")->click();
        EXPECT_EQ(app->state().output_dir(), path.toStdString());
        EXPECT_EQ(label("lbl_folder")->text(), shown) << path.toStdString();
    }
}

// Sends a drag of `urls` onto the window, then drops it; returns whether the drag was accepted.
bool drag_and_drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF at(target->width() / 2.0, target->height() - 20.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST_F(input_selection, dropping_a_docx_does_what_choosing_it_does) {
    write_docx(dir / "Dropped.DOCX", para("A", "Title") + para("B", "Heading1"), heading_styles);
    EXPECT_TRUE(drag_and_drop(root.get(), {QUrl::fromLocalFile(qpath(dir / "Dropped.DOCX"))}));
    EXPECT_EQ(app->state().input_file(), (dir / "Dropped.DOCX").string());
    EXPECT_EQ(label("lbl_file")->text(), "Dropped.DOCX");
    EXPECT_EQ(style_entries(), (std::vector<QString>{"Heading 1", "Title"}));
    EXPECT_EQ(dialogs->file_dialogs, 0);
}

TEST_F(input_selection, dropping_anything_else_is_refused) {
    std::ofstream(dir / "notes.txt") << "text";
    for (const QList<QUrl>& urls :
         {QList<QUrl>{QUrl::fromLocalFile(qpath(dir / "notes.txt"))},
          QList<QUrl>{QUrl(QStringLiteral("https://example.org/report.docx"))}, QList<QUrl>{}}) {
        EXPECT_FALSE(drag_and_drop(root.get(), urls));
    }
    EXPECT_TRUE(app->state().input_file().empty());
    EXPECT_EQ(label("lbl_file")->text(), "No file selected");
}

}  // namespace
}  // namespace quirelane::test
