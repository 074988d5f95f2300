// Not checks: pictures of the window during and after a run, and of long names at several
// window sizes, for a person to look at. They go to the build folder of these tests.
#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <algorithm>
#include <iostream>

#include "when_shown.h"
#include "window_fixture.h"

namespace quirelane::test {
namespace {

using run_pictures = window_test;

// `left` and `right` side by side on grey, `right` 20 pixels to the right of `left`.
QImage side_by_side(const QImage& left, const QImage& right) {
    QImage picture(left.width() + 20 + right.width(), std::max(left.height(), right.height()),
                   QImage::Format_ARGB32);
    picture.fill(Qt::gray);
    QPainter painter(&picture);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width() + 20, 0, right);
    return picture;
}

// The window half-way through a run of 40 parts: the bar tells the parts already on disk.
TEST_F(run_pictures, the_bar_half_way_through_a_run) {
    write_chapters(dir / "Annual report 2024.docx", 40, 1500);
    std::filesystem::create_directory(dir / "Chapters");
    choose(dir / "Annual report 2024.docx", dir / "Chapters");
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    // Taken while the 21st part waits to take its name, once the window has shown the progress.
    files->hold_after(20);
    button("btn_run")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->holding(); }, 60000));
    QTest::qWait(100);
    const std::size_t on_disk = file_names(dir / "Chapters").size();
    std::cout << "bar at " << bar()->value() << "%, " << on_disk << " of 40 parts on disk\n";
    EXPECT_TRUE(root->grab().save(picture_path("quirelane-run-half-way.png")));
    button("btn_stop")->click();
    files->release();
    ASSERT_TRUE(wait_for_boxes(1));
}

// The window after Stop, beside the Stopped box as Qt shows it, with the parts it saved.
TEST_F(run_pictures, the_stopped_box_and_the_window_after_stop) {
    write_chapters(dir / "Annual report 2024.docx", 40, 1500);
    std::filesystem::create_directory(dir / "Chapters");
    choose(dir / "Annual report 2024.docx", dir / "Chapters");
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    // Stopped while the 11th part waits to take its name.
    files->hold_after(10);
    button("btn_run")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->holding(); }, 60000));
    button("btn_stop")->click();
    files->release();
    ASSERT_TRUE(wait_for_boxes(1));
    const fake_dialogs::box told = dialogs->boxes[0];
    std::cout << told.message.toStdString() << "\n" << told.details.toStdString() << "\n";
    QApplication::processEvents();
    const QImage window = root->grab().toImage();
    QImage box;
    when_shown<QMessageBox>([&](QMessageBox* b) {
        box = b->grab().toImage();
        b->accept();
    });
    ui::qt_dialogs().show_warning(root.get(), told.title, told.message, told.details, told.folder);
    EXPECT_TRUE(side_by_side(window, box).save(picture_path("quirelane-stopped.png")));
}

// Long names without spaces at the size the window opens at, widened to 640 pixels, and at
// 1200 by 850.
TEST_F(run_pictures, long_names_at_three_window_sizes) {
    const std::string file =
        "Quarterly_financial_statements_of_the_northern_region_for_the_fiscal_year_2024_final_"
        "version_approved_by_the_board.docx";
    const std::string folder = "ExportsFromTheDocumentManagementSystemForTheLegalDepartment2024";
    write_docx(dir / file, para("A", "Heading1"), heading_styles);
    std::filesystem::create_directory(dir / folder);
    choose(dir / file, dir / folder);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    for (const QSize size : {QSize(460, 520), QSize(640, 520), QSize(1200, 850)}) {
        root->resize(size);
        QTest::qWait(20);
        QApplication::processEvents();
        const QString name =
            QStringLiteral("quirelane-names-%1x%2.png").arg(size.width()).arg(size.height());
        EXPECT_TRUE(root->grab().save(picture_path(name.toLatin1().constData())));
    }
}

// The question asked before a run into a folder that holds an earlier split's parts.
TEST_F(run_pictures, the_question_before_replacing_earlier_parts) {
    QMessageBox* shown = nullptr;
    QImage box;
    when_shown<QMessageBox>([&](QMessageBox* b) {
        shown = b;
        box = b->grab().toImage();
        b->reject();
    });
    ui::qt_dialogs().ask_to_replace(
        root.get(), "Replace Files?",
        "/home/ann/Chapters already holds 1 file this run replaces and 5 parts of an earlier "
        "split it does not write.",
        "Replace writes the new parts over the files of the same name and moves the earlier "
        "parts to the trash. Cancel writes nothing.");
    EXPECT_NE(shown, nullptr);
    EXPECT_TRUE(box.save(picture_path("quirelane-replace-question.png")));
}

// The preview of a run over a document of 300 chapters, beside the window.
TEST_F(run_pictures, the_preview_beside_the_window) {
    std::string body;
    for (int i = 1; i <= 300; ++i) body += para("Chapter " + std::to_string(i), "Heading1");
    write_docx(dir / "Annual report 2024.docx", body, heading_styles);
    dialogs->file_answers.push_back(
        QString::fromStdString((dir / "Annual report 2024.docx").string()));
    button("btn_file")->click();
    ASSERT_TRUE(wait_for_styles());
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    button("btn_preview")->click();
    auto* list = root->findChild<QListWidget*>("list_preview");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 300; }, 60000));
    QApplication::processEvents();
    auto* preview = root->findChild<QDialog*>("preview");
    EXPECT_TRUE(side_by_side(root->grab().toImage(), preview->grab().toImage())
                    .save(picture_path("quirelane-preview.png")));
}

// The window while a large document's styles are being read.
TEST_F(run_pictures, the_window_while_styles_are_read) {
    write_chapters(dir / "Annual report 2024.docx", 40, 3000);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    app->choose_input_file(QString::fromStdString((dir / "Annual report 2024.docx").string()));
    QApplication::processEvents();
    EXPECT_TRUE(app->reading_styles());
    EXPECT_TRUE(root->grab().save(picture_path("quirelane-reading-styles.png")));
    ASSERT_TRUE(wait_for_styles());
}

}  // namespace
}  // namespace quirelane::test
