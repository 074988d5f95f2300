// Choosing the source document (dialog or drop), the output folder, and the style list.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QUrl>
#include <atomic>
#include <fstream>

#include "engine/split_run.h"
#include "ui/style_entries.h"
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
    EXPECT_TRUE(wait_for_styles());
    EXPECT_EQ(dialogs->file_dialogs, 1);
    EXPECT_EQ(app->state().input_file(), (dir / "report.docx").string());
    EXPECT_EQ(label("lbl_file")->text(), "report.docx");
    EXPECT_EQ(style_entries(),
              (std::vector<QString>{"Heading 1", "Normal", "Title", "", "Every level 1 heading"}));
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
    EXPECT_TRUE(wait_for_styles());
    combo()->setCurrentIndex(2);  // the user picks "Title"
    button("btn_file")->click();
    EXPECT_TRUE(wait_for_styles());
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
                  {"Heading 1", "", "Every level 1 heading"},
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
        EXPECT_TRUE(wait_for_styles());
        ASSERT_TRUE(dialogs->boxes.empty());
        ASSERT_GT(combo()->count(), 1);
        for (int i = 0; i < combo()->count(); ++i) {
            if (combo()->itemData(i, Qt::AccessibleDescriptionRole) == "separator") continue;
            const std::string style = combo()->itemText(i).toStdString();
            const std::atomic<bool> is_running{true};
            recording_receiver receiver;
            auto request = run_request(source, style, dir.path(), is_running, receiver);
            request.breaks = ui::entry_breaks(*combo(), i);
            request.outline_level = ui::entry_outline_level(*combo(), i);
            engine::name_parts(request, [](const std::string&) {});
            ASSERT_TRUE(receiver.finished_count) << style;
            const int parts = *receiver.finished_count;
            EXPECT_EQ(combo()->itemData(i, Qt::ToolTipRole).toString(),
                      parts == 1 ? QStringLiteral("Writes 1 part: the whole document")
                                 : QStringLiteral("Writes %1 parts").arg(parts))
                << style;
        }
    }
}

// After the styles, a separator and an entry for every section break and every page break, each
// only when the body has such a break, then those for headings (see the test after); the first
// style is still chosen first.
TEST_F(input_selection, breaks_are_offered_after_the_styles_when_the_body_has_them) {
    const std::string section_end =
        "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/></w:sectPr></w:pPr></w:p>";
    const std::string page_break = "<w:p><w:r><w:br w:type=\"page\"/><w:t>P</w:t></w:r></w:p>";
    struct offer {
        std::string body;
        std::vector<QString> entries;
    };
    for (const auto& [body, entries] :
         std::vector<offer>{{para("A", "Heading1") + para("B"),
                             {"Heading 1", "Normal", "", "Every level 1 heading"}},
                            {para("A", "Heading1") + section_end + para("B") + page_break,
                             {"Heading 1", "Normal", "", "Every section break", "Every page break",
                              "Every level 1 heading"}},
                            {para("A") + page_break, {"Normal", "", "Every page break"}}}) {
        write_docx(dir / "in.docx", body, heading_styles);
        dialogs->file_answers.push_back(qpath(dir / "in.docx"));
        button("btn_file")->click();
        EXPECT_TRUE(wait_for_styles());
        EXPECT_EQ(style_entries(), entries);
        EXPECT_EQ(combo()->currentIndex(), 0);
        EXPECT_EQ(ui::entry_breaks(*combo(), 0), std::nullopt);
    }
    EXPECT_EQ(ui::entry_breaks(*combo(), 2), document::break_kind::page);
    EXPECT_EQ(combo()->itemData(2, Qt::ToolTipRole).toString(), "Writes 2 parts");
}

// The entries for headings follow the breaks: every level 1 heading when the body has one, and
// every heading of levels 1 and 2 when it has a level 2 heading too, whatever the styles are
// called (here "Kapitel" is based on a style of outline level 1, and a paragraph of no heading
// style has its own level 2); each tells its parts and cuts at its levels.
TEST_F(input_selection, headings_are_offered_by_level_after_the_breaks) {
    const std::vector<std::pair<std::string, std::string>> styles = {
        {"Normal", "Normal"}, {"Heading1", "heading 1"}, {"Title", "Title"}};
    const std::string own_level_2 =
        "<w:p><w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr><w:r><w:t>Sub</w:t></w:r></w:p>";
    const std::string page_break = "<w:p><w:r><w:br w:type=\"page\"/><w:t>P</w:t></w:r></w:p>";
    struct offer {
        std::string body;
        std::vector<QString> entries;
        std::vector<QString> tooltips;  // of the heading entries, in order
    };
    for (const auto& [body, entries, tooltips] : std::vector<offer>{
             {para("A", "Title") + para("B"), {"Normal", "Title"}, {}},
             {para("A", "Title") + para("B", "Heading1") + own_level_2 + para("C", "Heading1"),
              {"Heading 1", "Normal", "Title", "", "Every level 1 heading",
               "Every heading of levels 1\u20132"},
              {"Writes 3 parts", "Writes 4 parts"}},
             {own_level_2 + para("x") + page_break + own_level_2,
              {"Normal", "", "Every page break", "Every heading of levels 1\u20132"},
              {"Writes 2 parts"}}}) {
        write_docx(dir / "in.docx", body, styles);
        dialogs->file_answers.push_back(qpath(dir / "in.docx"));
        button("btn_file")->click();
        ASSERT_TRUE(wait_for_styles());
        ASSERT_EQ(style_entries(), entries);
        EXPECT_EQ(combo()->currentIndex(), 0);
        const int first_heading = combo()->count() - static_cast<int>(tooltips.size());
        for (std::size_t k = 0; k < tooltips.size(); ++k) {
            const int i = first_heading + static_cast<int>(k);
            EXPECT_EQ(ui::entry_breaks(*combo(), i), document::break_kind::outline_level);
            EXPECT_EQ(combo()->itemData(i, Qt::ToolTipRole).toString(), tooltips[k]);
            const bool both = combo()->itemText(i).contains("1\u20132");
            EXPECT_EQ(ui::entry_outline_level(*combo(), i), both ? 2 : 1);
        }
        EXPECT_EQ(ui::entry_outline_level(*combo(), 0), document::lowest_outline_level);
    }
}

TEST_F(input_selection, an_unreadable_file_shows_its_name_and_the_error_and_keeps_the_list) {
    write_docx(dir / "good.docx", para("A", "Title") + para("B", "Heading1"), heading_styles);
    std::ofstream(dir / "notes.docx") << "plain text, not a package";
    dialogs->file_answers = {qpath(dir / "good.docx"), qpath(dir / "notes.docx")};
    button("btn_file")->click();
    EXPECT_TRUE(wait_for_styles());
    bool wait_cursor_during_box = true;
    dialogs->on_box = [&](const fake_dialogs::box&) {
        wait_cursor_during_box = QApplication::overrideCursor() != nullptr;
    };
    button("btn_file")->click();
    EXPECT_TRUE(wait_for_styles());

    EXPECT_EQ(app->state().input_file(), (dir / "notes.docx").string());
    EXPECT_EQ(label("lbl_file")->text(), "notes.docx");
    ASSERT_NO_FATAL_FAILURE(expect_one_error_box("Failed to read styles: "));
    // The box names the document and says what to do about the likely cause.
    EXPECT_EQ(dialogs->boxes[0].message,
              "Failed to read styles: notes.docx: not a .docx package: not a zip archive: it may "
              "be an older .doc file or damaged: open it in a word processor and save it as "
              ".docx");
    EXPECT_EQ(style_entries(),
              (std::vector<QString>{"Heading 1", "Title", "", "Every level 1 heading"}));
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
    EXPECT_EQ(style_entries(), (std::vector<QString>{"Heading 1", "", "Every level 1 heading"}));
    EXPECT_TRUE(dialogs->boxes.empty());
}

// Each dialog opens where the work is: the file dialog in the chosen document's folder, the
// folder chooser in the chosen output folder or, before there is one, in the document's folder;
// the current folder while nothing is chosen.
TEST_F(input_selection, dialogs_open_where_the_chosen_document_and_folder_are) {
    std::filesystem::create_directories(dir / "papers" / "drafts");
    std::filesystem::create_directory(dir / "out");
    write_docx(dir / "papers" / "drafts" / "report.docx", para("A", "Heading1"), heading_styles);
    const QString here = QDir::currentPath();
    const QString drafts = qpath(dir / "papers" / "drafts");
    struct step {
        const char* what;
        const char* press;              // btn_file or btn_folder
        std::optional<QString> answer;  // what the dialog gives back
        QString opened_in;              // where that dialog opened
    };
    for (const auto& [what, press, answer, opened_in] : std::vector<step>{
             {"file dialog before any choice", "btn_file", std::nullopt, here},
             {"folder chooser before any choice", "btn_folder", std::nullopt, here},
             {"file dialog choosing a document", "btn_file",
              qpath(dir / "papers" / "drafts" / "report.docx"), here},
             {"file dialog after a document", "btn_file", std::nullopt, drafts},
             {"folder chooser after a document", "btn_folder", qpath(dir / "out"), drafts},
             {"folder chooser after a folder", "btn_folder", std::nullopt, qpath(dir / "out")},
             {"file dialog after both", "btn_file", std::nullopt, drafts}}) {
        SCOPED_TRACE(what);
        const bool file = std::string(press) == "btn_file";
        (file ? dialogs->file_answers : dialogs->folder_answers).push_back(answer);
        button(press)->click();
        const auto& opened = file ? dialogs->file_dialog_folders : dialogs->folder_dialog_folders;
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), opened_in);
    }
    // The labels' tooltips give the whole paths their names come from (the file's, then that a
    // document can be dropped).
    EXPECT_TRUE(label("lbl_file")
                    ->toolTip()
                    .startsWith(qpath(dir / "papers" / "drafts" / "report.docx") +
                                "\nDrop a Word document"))
        << label("lbl_file")->toolTip().toStdString();
    EXPECT_EQ(label("lbl_folder")->toolTip(), qpath(dir / "out"));
}

TEST_F(input_selection, cancelling_before_any_choice_leaves_the_initial_window) {
    button("btn_file")->click();
    EXPECT_TRUE(wait_for_styles());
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
        EXPECT_EQ(app->state().output_dir(), QDir::toNativeSeparators(path).toStdString());
        EXPECT_EQ(label("lbl_folder")->text(), shown) << path.toStdString();
    }
}

// The pixels of `image` that differ from the window's background: the ink of its text, and the
// bounds of that ink.
struct ink {
    int pixels = 0;
    QRect bounds;
};

ink ink_of(const QImage& image) {
    const QColor background("#f5f5f7");
    ink found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == background) continue;
            ++found.pixels;
            found.bounds |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// The ink of `text` drawn on one line, nothing cut, in `font` and `color`.
ink ink_on_one_line(const QString& text, const QFont& font, const QColor& color, qreal scale) {
    const QFontMetricsF metrics(font);
    QImage image(
        QSize(std::ceil(metrics.horizontalAdvance(text)) + 20, std::ceil(metrics.height()) + 10) *
            scale,
        QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    image.fill(QColor("#f5f5f7"));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(10, 5 + metrics.ascent()), text);
    painter.end();
    return ink_of(image);
}

// A name chosen as the source or the output folder.
struct name_case {
    const char* what;
    QString name;
    bool folder;
};

void PrintTo(const name_case& c, std::ostream* os) { *os << c.what; }

class whole_names : public window_test, public ::testing::WithParamInterface<name_case> {};

// A name shows whole whatever the window's size (the size it opens at, wider, larger): the label
// grows a line for each 380 pixels of it, and its text draws as much ink as the name on one line
// uncut, none of it at the label's left or right edge.
TEST_P(whole_names, show_every_character_of_a_long_name) {
    const name_case& c = GetParam();
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    const std::filesystem::path path = dir / c.name.toStdString();
    QLabel* shown = nullptr;
    if (c.folder) {
        std::filesystem::create_directory(path);
        dialogs->folder_answers.push_back(qpath(path));
        button("btn_folder")->click();
        shown = label("lbl_folder");
    } else {
        write_docx(path, para("A", "Heading1"), heading_styles);
        dialogs->file_answers.push_back(qpath(path));
        button("btn_file")->click();
        EXPECT_TRUE(wait_for_styles());
        shown = label("lbl_file");
    }
    QApplication::processEvents();
    ASSERT_EQ(shown->text(), c.name);
    if (c.folder) {
        EXPECT_EQ(shown->toolTip(), qpath(path));
    }

    for (const QSize size : {QSize(460, 520), QSize(640, 520), QSize(1200, 850)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        root->resize(size);
        QTest::qWait(20);
        QApplication::processEvents();
        EXPECT_EQ(shown->width(), 380);

        // As many lines as 380-pixel pieces of the name, and a line more at most for the breaks.
        const QFontMetricsF metrics(shown->font());
        const int lines = static_cast<int>(std::ceil(metrics.horizontalAdvance(c.name) / 380));
        EXPECT_GE(shown->height(), lines * metrics.height() - 1);
        EXPECT_LT(shown->height(), (lines + 1) * metrics.lineSpacing() + 1);
        const QPixmap picture = shown->grab();
        const qreal scale = picture.devicePixelRatio();
        const ink drawn = ink_of(picture.toImage());
        const ink whole = ink_on_one_line(c.name, shown->font(),
                                          shown->palette().color(QPalette::WindowText), scale);
        // Antialiasing at other positions varies the count a little; a cut name lacks whole
        // glyphs.
        EXPECT_GE(drawn.pixels, whole.pixels * 97 / 100);
        EXPECT_LE(drawn.pixels, whole.pixels * 103 / 100);
        EXPECT_GT(drawn.bounds.left(), 0);
        EXPECT_LT(drawn.bounds.right(), picture.width() - 1);
        EXPECT_LT(drawn.bounds.bottom(), picture.height() - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    window, whole_names,
    ::testing::Values(
        name_case{"a_short_name_takes_one_line", "report.docx", false},
        name_case{"a_long_name_without_spaces_breaks_inside_words",
                  "Quarterly_financial_statements_of_the_northern_region_for_the_fiscal_year_"
                  "2024_final_version_approved_by_the_board_of_directors.docx",
                  false},
        name_case{"a_long_name_with_spaces_shows_whole",
                  "Minutes of the annual general meeting of the members held in the main hall "
                  "on the fourth of March.docx",
                  false},
        name_case{"a_long_folder_name_without_spaces",
                  "ExportsFromTheDocumentManagementSystemForTheLegalDepartmentArchive2024", true}),
    [](const auto& info) { return std::string(info.param.what); });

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
    EXPECT_TRUE(wait_for_styles());
    EXPECT_EQ(style_entries(),
              (std::vector<QString>{"Heading 1", "Title", "", "Every level 1 heading"}));
    EXPECT_EQ(dialogs->file_dialogs, 0);
}

// A drop is taken as a copy, or as a link when the drag offers no copy; a drag that offers only
// to move the file is refused, since its source application may then delete the file.
TEST_F(input_selection, a_dropped_document_is_taken_as_a_copy_or_a_link_never_moved) {
    write_docx(dir / "report.docx", para("A", "Heading1"), heading_styles);
    struct action_case {
        Qt::DropActions offered;
        Qt::KeyboardModifiers keys;  // Shift asks for a move where one is offered
        std::optional<Qt::DropAction> taken;
    };
    for (const action_case& c : std::vector<action_case>{
             {Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, Qt::CopyAction},
             {Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::NoModifier, Qt::CopyAction},
             {Qt::MoveAction | Qt::LinkAction, Qt::ShiftModifier, Qt::LinkAction},
             {Qt::MoveAction, Qt::NoModifier, std::nullopt}}) {
        SCOPED_TRACE(testing::Message() << "offered " << c.offered.toInt());
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(qpath(dir / "report.docx"))});
        const QPoint at(root->width() / 2, root->height() / 2);
        QDragEnterEvent enter(at, c.offered, &mime, Qt::LeftButton, c.keys);
        QApplication::sendEvent(root.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken.has_value());
        QDropEvent drop(QPointF(at), c.offered, &mime, Qt::LeftButton, c.keys);
        QApplication::sendEvent(root.get(), &drop);
        EXPECT_TRUE(wait_for_styles());
        EXPECT_EQ(drop.isAccepted(), c.taken.has_value());
        if (c.taken) {
            EXPECT_EQ(enter.dropAction(), *c.taken);
            EXPECT_EQ(drop.dropAction(), *c.taken);
        }
    }
    EXPECT_EQ(label("lbl_file")->text(), "report.docx");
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

// A drag over the window, as a URL: a file of the test's folder, a web address, or none.
struct drag_case {
    const char* what;
    std::string url;  // a name in the folder, an https address, or empty for no URL at all
    bool taken;
};

void PrintTo(const drag_case& c, std::ostream* os) { *os << c.what; }

class drag_over_window : public window_test, public ::testing::WithParamInterface<drag_case> {
  protected:
    QList<QUrl> urls() const {
        const std::string& url = GetParam().url;
        if (url.empty()) return {};
        if (url.rfind("https:", 0) == 0) return {QUrl(QString::fromStdString(url))};
        return {QUrl::fromLocalFile(qpath(dir / url))};
    }
    // The main frame's border, halfway down its left edge.
    QString border() const {
        QWidget* frame = child<QWidget>("main_frame");
        return frame->grab().toImage().pixelColor(1, frame->height() / 2).name();
    }
    bool highlighted() const {
        return child<QWidget>("main_frame")->property("drop_target").toBool();
    }
};

// While a document the window takes is dragged over it, the main frame's border shows in the
// accent colour; leaving or dropping ends that. Anything else is refused and shows nothing.
TEST_P(drag_over_window, shows_a_document_it_would_take_until_it_leaves_or_drops) {
    const drag_case& c = GetParam();
    // Word files of every kind, by their extensions.
    for (const char* name : {"report.docx", "macros.docm", "Letter.DOTX", "form.dotm"}) {
        write_docx(dir / name, para("A", "Heading1"), heading_styles);
    }
    write_docx(dir / "old.doc", para("A", "Heading1"), heading_styles);
    std::ofstream(dir / "notes.txt") << "text";
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    const QString accent = "#0071e3";
    const QString background = "#f5f5f7";
    EXPECT_EQ(border(), background);

    QMimeData mime;
    mime.setUrls(urls());
    const QPoint at(root->width() / 2, root->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root.get(), &enter);
    // A local file of another kind is let in, to be refused with a word when dropped, but the
    // frame does not light up for it.
    const bool let_in = c.taken || (!c.url.empty() && c.url.rfind("https:", 0) != 0);
    EXPECT_EQ(enter.isAccepted(), let_in);
    EXPECT_EQ(highlighted(), c.taken);
    EXPECT_EQ(border(), c.taken ? accent : background);
    QDragMoveEvent move(at + QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root.get(), &move);
    EXPECT_EQ(move.isAccepted(), let_in);
    EXPECT_EQ(border(), c.taken ? accent : background);

    QDragLeaveEvent leave;
    QApplication::sendEvent(root.get(), &leave);
    EXPECT_FALSE(highlighted());
    EXPECT_EQ(border(), background);
    if (!c.taken) return;

    QApplication::sendEvent(root.get(), &enter);
    ASSERT_TRUE(highlighted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root.get(), &drop);
    EXPECT_TRUE(wait_for_styles());
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(highlighted());
    EXPECT_EQ(border(), background);
    EXPECT_EQ(label("lbl_file")->text(), QString::fromStdString(c.url));
    EXPECT_EQ(style_entries(), (std::vector<QString>{"Heading 1", "", "Every level 1 heading"}));
}

INSTANTIATE_TEST_SUITE_P(
    window, drag_over_window,
    ::testing::Values(drag_case{"a_local_docx", "report.docx", true},
                      drag_case{"a_macro_enabled_document", "macros.docm", true},
                      drag_case{"a_template", "Letter.DOTX", true},
                      drag_case{"a_macro_enabled_template", "form.dotm", true},
                      drag_case{"an_older_doc", "old.doc", false},
                      drag_case{"a_local_text_file", "notes.txt", false},
                      drag_case{"a_docx_on_the_web", "https://example.org/report.docx", false},
                      drag_case{"no_file_at_all", "", false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace quirelane::test
