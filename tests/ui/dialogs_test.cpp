// The dialogs the program really shows: Qt's file dialog and message boxes, answered from a timer.
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace quirelane::test {
namespace {

// Once the modal dialog of type T is up, hands it to `answer`.
template <typename T>
void when_shown(std::function<void(T*)> answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start(10);
}

TEST(qt_dialogs, the_file_dialog_offers_word_files_and_cancelling_gives_nothing) {
    QWidget parent;
    QStringList filters;
    when_shown<QFileDialog>([&](QFileDialog* d) {
        filters = d->nameFilters();
        d->reject();
    });
    EXPECT_EQ(ui::qt_dialogs().open_file(&parent), std::nullopt);
    EXPECT_EQ(filters, QStringList{"Word files (*.docx)"});
}

TEST(qt_dialogs, the_folder_chooser_cancelled_gives_nothing) {
    QWidget parent;
    bool directories_only = false;
    when_shown<QFileDialog>([&](QFileDialog* d) {
        directories_only = d->fileMode() == QFileDialog::Directory;
        d->reject();
    });
    EXPECT_EQ(ui::qt_dialogs().choose_folder(&parent), std::nullopt);
    EXPECT_TRUE(directories_only);
}

TEST(qt_dialogs, message_boxes_show_their_title_text_and_icon) {
    QWidget parent;
    ui::qt_dialogs boxes;
    struct box_case {
        std::function<void()> show;
        QMessageBox::Icon icon;
    };
    const std::vector<box_case> cases = {
        {[&] { boxes.show_error(&parent, "Error", "Process failed: x"); }, QMessageBox::Critical},
        {[&] { boxes.show_warning(&parent, "Stopped", "Process was stopped by user."); },
         QMessageBox::Warning},
        {[&] { boxes.show_information(&parent, "Done", "Successfully created 2 files!"); },
         QMessageBox::Information},
    };
    const std::vector<std::pair<QString, QString>> expected = {
        {"Error", "Process failed: x"},
        {"Stopped", "Process was stopped by user."},
        {"Done", "Successfully created 2 files!"}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        when_shown<QMessageBox>([&](QMessageBox* b) {
            title = b->windowTitle();
            text = b->text();
            icon = b->icon();
            b->accept();
        });
        cases[i].show();
        EXPECT_EQ(title, expected[i].first);
        EXPECT_EQ(text, expected[i].second);
        EXPECT_EQ(icon, cases[i].icon);
    }
}

}  // namespace
}  // namespace quirelane::test
