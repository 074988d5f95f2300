#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "document/error.h"
#include "engine/earlier_parts.h"
#include "support/gated_file_operations.h"
#include "support/test_package.h"
#include "ui/desktop_notifier.h"
#include "ui/dialogs.h"
#include "ui/main_app.h"

// Shows QStrings as text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace quirelane::test {

// Dialogs that answer from prepared queues (an empty queue answers "cancelled") and record the
// boxes they were asked to show, with a hook called as each box is shown, and the folders they
// were asked to open. A box offering "Open Folder" is closed with it when `press_open_folder`.
class fake_dialogs final : public ui::dialogs {
  public:
    enum class kind { error, warning, information, question };
    struct box {
        kind type;
        QString title;
        QString message;
        QString details;                // the informative text under the message
        std::optional<QString> folder;  // the folder "Open Folder" would open, when offered
    };

    std::deque<std::optional<QString>> file_answers;
    std::deque<std::optional<QString>> folder_answers;
    bool press_open_folder = false;
    // What each question to replace files answers, in turn; none left: Cancel.
    std::deque<bool> replace_answers;
    // Whether a file manager takes the folders handed to it.
    bool file_manager_opens = true;
    int file_dialogs = 0;
    int folder_dialogs = 0;
    std::vector<QString> file_dialog_folders;    // where each file dialog opened
    std::vector<QString> folder_dialog_folders;  // where each folder chooser opened
    std::vector<box> boxes;
    std::vector<QString> opened_folders;
    std::function<void(const box&)> on_box;

    std::optional<QString> open_file(QWidget*, const QString& start_folder) override {
        ++file_dialogs;
        file_dialog_folders.push_back(start_folder);
        return take(file_answers);
    }
    std::optional<QString> choose_folder(QWidget*, const QString& start_folder) override {
        ++folder_dialogs;
        folder_dialog_folders.push_back(start_folder);
        return take(folder_answers);
    }
    void show_error(QWidget*, const QString& title, const QString& message,
                    const QString& details) override {
        record({kind::error, title, message, details, std::nullopt});
    }
    bool ask_to_replace(QWidget*, const QString& title, const QString& message,
                        const QString& details) override {
        record({kind::question, title, message, details, std::nullopt});
        if (replace_answers.empty()) return false;
        const bool answer = replace_answers.front();
        replace_answers.pop_front();
        return answer;
    }
    bool show_warning(QWidget*, const QString& title, const QString& message,
                      const QString& details, const std::optional<QString>& folder) override {
        record({kind::warning, title, message, details, folder});
        return folder && press_open_folder;
    }
    bool show_information(QWidget*, const QString& title, const QString& message,
                          const QString& details, const std::optional<QString>& folder) override {
        record({kind::information, title, message, details, folder});
        return folder && press_open_folder;
    }
    bool open_folder(const QString& folder) override {
        opened_folders.push_back(folder);
        return file_manager_opens;
    }

  private:
    static std::optional<QString> take(std::deque<std::optional<QString>>& answers) {
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer.swap(answers.front());
            answers.pop_front();
        }
        return answer;
    }
    void record(const box& b) {
        boxes.push_back(b);
        if (on_box) on_box(b);
    }
};

inline const char* to_string(fake_dialogs::kind k) {
    switch (k) {
        case fake_dialogs::kind::error:
            return "error";
        case fake_dialogs::kind::warning:
            return "warning";
        case fake_dialogs::kind::information:
            return "information";
        case fake_dialogs::kind::question:
            return "question";
    }
    return "?";
}

// A trash that keeps what it is given in a folder of its own (or refuses every file).
class fake_trash final : public engine::trash {
  public:
    std::vector<std::filesystem::path> moved;
    bool refuses = false;
    void move_to_trash(const std::filesystem::path& file) override {
        if (refuses) throw error("cannot move " + file.string() + " to the trash");
        moved.push_back(file);
        std::filesystem::remove(file);
    }
};

// A notifier that records what it was asked to tell.
class fake_notifier final : public ui::notifier {
  public:
    std::vector<std::pair<QString, QString>> told;
    void notify(const QString& summary, const QString& body) override {
        told.emplace_back(summary, body);
    }
};

#ifndef QUIRELANE_UI_PICTURE_DIR
#define QUIRELANE_UI_PICTURE_DIR "."
#endif

// Where the pictures for review go: the build folder of these tests.
inline QString picture_path(const char* name) {
    return QString::fromLatin1(QUIRELANE_UI_PICTURE_DIR) + QLatin1Char('/') +
           QString::fromLatin1(name);
}

// Default styles of the fixtures: Normal (the default) and Word's stored "heading 1".
inline const std::vector<std::pair<std::string, std::string>> heading_styles = {
    {"Normal", "Normal"}, {"Heading1", "heading 1"}, {"Title", "Title"}};

// A document of `parts` pieces, each a "Heading 1" paragraph "Chapter N" followed by
// `paragraphs_after` plain paragraphs.
inline void write_chapters(const std::filesystem::path& path, int parts, int paragraphs_after) {
    std::string body;
    for (int p = 1; p <= parts; ++p) {
        body += para("Chapter " + std::to_string(p), "Heading1");
        for (int i = 0; i < paragraphs_after; ++i) body += para("Text " + std::to_string(i));
    }
    write_docx(path, body, heading_styles);
}

// One window on a fresh root, with fake dialogs and a scratch folder. At the end the window goes
// first, then the test waits for any run it started to return before the folder is removed.
class window_test : public ::testing::Test {
  protected:
    temp_dir dir;
    std::shared_ptr<fake_dialogs> dialogs = std::make_shared<fake_dialogs>();
    std::shared_ptr<fake_trash> trash = std::make_shared<fake_trash>();
    std::shared_ptr<fake_notifier> notifier = std::make_shared<fake_notifier>();
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    std::unique_ptr<ui::MainApp> app =
        std::make_unique<ui::MainApp>(*root, dialogs, std::nullopt, trash, notifier);
    // The window's runs, kept beyond the window.
    std::shared_ptr<const ui::worker_runs> runs = app->runs();
    // What the runs write their parts through, held after a few parts where a test says so.
    std::shared_ptr<gated_file_operations> files = std::make_shared<gated_file_operations>();

    window_test() { app->write_parts_through(files); }

    void TearDown() override {
        app.reset();
        root.reset();
        files->release();
        EXPECT_TRUE(runs->wait_until_done(std::chrono::minutes(2)));
    }

    template <typename T>
    T* child(const char* name) const {
        T* found = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QLabel* label(const char* name) const { return child<QLabel>(name); }
    QComboBox* combo() const { return child<QComboBox>("combo_styles"); }
    QProgressBar* bar() const { return child<QProgressBar>("progress"); }

    // The text the drop-down shows: its selected entry, or the earlier selection it keeps
    // showing when its list is empty.
    QString shown_style() const {
        QComboBox* c = combo();
        return c->currentIndex() >= 0 ? c->currentText() : c->placeholderText();
    }
    std::vector<QString> style_entries() const {
        std::vector<QString> entries;
        for (int i = 0; i < combo()->count(); ++i) entries.push_back(combo()->itemText(i));
        return entries;
    }

    // Waits until the styles of the document chosen last have been read (they are read on a
    // worker thread).
    bool wait_for_styles(int timeout_ms = 120000) const {
        return QTest::qWaitFor([&] { return !app->reading_styles(); }, timeout_ms);
    }
    // Chooses a file as the user would, and waits for its styles.
    void choose_file(const std::filesystem::path& file) {
        dialogs->file_answers.push_back(QString::fromStdString(file.string()));
        button("btn_file")->click();
        EXPECT_TRUE(wait_for_styles());
    }
    // Takes `path` as choosing it does, and waits for its styles.
    void take_file(const QString& path) {
        app->choose_input_file(path);
        EXPECT_TRUE(wait_for_styles());
    }

    // Chooses a file and a folder through the dialogs, as the user would.
    void choose(const std::filesystem::path& file, const std::filesystem::path& folder) {
        choose_file(file);
        dialogs->folder_answers.push_back(QString::fromStdString(folder.string()));
        button("btn_folder")->click();
    }

    // Checks that exactly one box was shown: an "Error" box whose message is `prefix` followed by
    // a description.
    void expect_one_error_box(const QString& prefix) const {
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].type, fake_dialogs::kind::error);
        EXPECT_EQ(dialogs->boxes[0].title, "Error");
        EXPECT_TRUE(dialogs->boxes[0].message.startsWith(prefix))
            << dialogs->boxes[0].message.toStdString();
        EXPECT_GT(dialogs->boxes[0].message.size(), prefix.size());
    }

    // Waits until `count` boxes have been shown.
    bool wait_for_boxes(std::size_t count, int timeout_ms = 120000) {
        return QTest::qWaitFor([&] { return dialogs->boxes.size() >= count; }, timeout_ms);
    }
};

}  // namespace quirelane::test
