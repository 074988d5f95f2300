// The dialogs the program really shows: Qt's file dialog and message boxes, answered from a timer.
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "when_shown.h"

namespace quirelane::test {
namespace {

// A folder of its own for the dialogs to open in.
QString start_folder() {
    // The folder is made on the first call, and later calls return the same path, so what a dialog
    // opened in can be compared with a second call.
    static const QString folder = [] {
        const QString path = QDir::temp().filePath(QStringLiteral("quirelane-dialogs-start"));
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

// The answer is set up before open_file because that call returns only once the dialog is closed.
// The callback copies what it sees into locals while the dialog exists, and the checks follow
// afterwards.
TEST(qt_dialogs, the_file_dialog_offers_word_files_and_cancelling_gives_nothing) {
    QWidget parent;
    QStringList filters;
    QString opened_in;
    when_shown<QFileDialog>([&](QFileDialog* d) {
        filters = d->nameFilters();
        opened_in = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_EQ(ui::qt_dialogs().open_file(&parent, start_folder()), std::nullopt);
    EXPECT_EQ(filters, QStringList{"Word files (*.docx)"});
    EXPECT_EQ(opened_in, start_folder());
}

TEST(qt_dialogs, the_folder_chooser_cancelled_gives_nothing) {
    QWidget parent;
    // Starts as false so that the check below fails if the callback does not run.
    bool directories_only = false;
    QString opened_in;
    when_shown<QFileDialog>([&](QFileDialog* d) {
        directories_only = d->fileMode() == QFileDialog::Directory;
        opened_in = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_EQ(ui::qt_dialogs().choose_folder(&parent, start_folder()), std::nullopt);
    EXPECT_TRUE(directories_only);
    EXPECT_EQ(opened_in, start_folder());
}

// Each box as the window shows it, the button the user presses and what the call gives back.
struct box_case {
    // Appears in the trace of a failed check, to tell which row it came from.
    const char* what;
    // Makes the call under test. Rows differ in the method and arguments used, so each brings its
    // own function, and the shared loop compares the returned bool with asked_to_open.
    std::function<bool(ui::qt_dialogs&, QWidget*)> show;
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QStringList buttons;  // in the box's order
    QString pressed;
    bool asked_to_open;
    // Rows that leave this out expect the informative text to be empty.
    QString details = {};  // the informative text under the message
};

TEST(qt_dialogs, message_boxes_show_their_title_text_icon_and_buttons) {
    const QString folder = QStringLiteral("/tmp/parts");
    const std::vector<box_case> cases = {
        {"error",
         [](ui::qt_dialogs& d, QWidget* p) {
             d.show_error(p, "Error", "Process failed: x", {});
             return false;
         },
         "Error",
         "Process failed: x",
         QMessageBox::Critical,
         {"OK"},
         "OK",
         false},
        {"warning without a folder",
         [](ui::qt_dialogs& d, QWidget* p) {
             return d.show_warning(p, "Warning", "Please select file and folder first!", {},
                                   std::nullopt);
         },
         "Warning",
         "Please select file and folder first!",
         QMessageBox::Warning,
         {"OK"},
         "OK",
         false},
        {"stopped, closed with OK",
         [&](ui::qt_dialogs& d, QWidget* p) {
             return d.show_warning(p, "Stopped", "Process was stopped by user.",
                                   "3 of 40 parts were saved in /tmp/parts", folder);
         },
         "Stopped",
         "Process was stopped by user.",
         QMessageBox::Warning,
         {"OK", "Open Folder"},
         "OK",
         false,
         "3 of 40 parts were saved in /tmp/parts"},
        {"stopped, closed with Open Folder",
         [&](ui::qt_dialogs& d, QWidget* p) {
             return d.show_warning(p, "Stopped", "Process was stopped by user.", {}, folder);
         },
         "Stopped",
         "Process was stopped by user.",
         QMessageBox::Warning,
         {"OK", "Open Folder"},
         "Open Folder",
         true},
        {"done, closed with Open Folder",
         [&](ui::qt_dialogs& d, QWidget* p) {
             return d.show_information(p, "Done", "Successfully created 2 files!", {}, folder);
         },
         "Done",
         "Successfully created 2 files!",
         QMessageBox::Information,
         {"OK", "Open Folder"},
         "Open Folder",
         true},
        {"done, closed with OK",
         [&](ui::qt_dialogs& d, QWidget* p) {
             return d.show_information(p, "Done", "Successfully created 2 files!", {}, folder);
         },
         "Done",
         "Successfully created 2 files!",
         QMessageBox::Information,
         {"OK", "Open Folder"},
         "OK",
         false},
    };
    QWidget parent;
    ui::qt_dialogs boxes;
    for (const box_case& c : cases) {
        SCOPED_TRACE(c.what);
        QString title, text, details;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        QString default_button;
        when_shown<QMessageBox>([&](QMessageBox* b) {
            title = b->windowTitle();
            text = b->text();
            details = b->informativeText();
            icon = b->icon();
            for (QAbstractButton* button : b->buttons()) buttons << button->text().remove('&');
            buttons.sort();
            if (b->defaultButton()) default_button = b->defaultButton()->text().remove('&');
            for (QAbstractButton* button : b->buttons()) {
                if (button->text().remove('&') == c.pressed) {
                    button->click();
                    return;
                }
            }
            b->reject();
        });
        const bool asked_to_open = c.show(boxes, &parent);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(details, c.details);
        EXPECT_EQ(icon, c.icon);
        QStringList expected_buttons = c.buttons;
        expected_buttons.sort();
        EXPECT_EQ(buttons, expected_buttons);
        EXPECT_EQ(default_button, "OK");
        EXPECT_EQ(asked_to_open, c.asked_to_open);
    }
}

// Records the URLs handed to the desktop for one scheme.
class url_recorder : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    // QDesktopServices finds this slot by the name "open" through the meta-object, so it must stay
    // a slot with that name and a QUrl parameter.
    void open(const QUrl& url) { urls << url; }
};

TEST(qt_dialogs, a_folder_opens_as_a_local_file_url) {
    url_recorder recorder;
    // While the handler is set, file URLs go to the recorder and no file manager starts.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    ui::qt_dialogs().open_folder(QStringLiteral("/tmp/Out put/parts"));
    // The handler is global to the program and points at a local object, so it is removed before
    // the recorder goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Stops the test here if nothing was recorded, before urls[0] is read.
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(QStringLiteral("/tmp/Out put/parts")));
    // The space in the path checks the encoding: it is written as %20 in an encoded URL and has to
    // come back as a plain space.
    EXPECT_EQ(recorder.urls[0].toLocalFile(), QStringLiteral("/tmp/Out put/parts"));
}

}  // namespace
}  // namespace quirelane::test

#include "dialogs_test.moc"
