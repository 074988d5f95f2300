#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace quirelane::ui {

// The modal dialogs the window asks the user through. The window is given one at construction;
// tests hand in a fake that returns prepared answers and records the boxes it was asked to show.
class dialogs {
  public:
    virtual ~dialogs() = default;
    // A source document picked in a file-open dialog filtered to "Word files" ("*.docx"); nothing
    // when the user cancels.
    virtual std::optional<QString> open_file(QWidget* parent) = 0;
    // A folder picked in a folder chooser; nothing when the user cancels.
    virtual std::optional<QString> choose_folder(QWidget* parent) = 0;
    // Modal message boxes; each returns when the user has closed it.
    virtual void show_error(QWidget* parent, const QString& title, const QString& message) = 0;
    virtual void show_warning(QWidget* parent, const QString& title, const QString& message) = 0;
    virtual void show_information(QWidget* parent, const QString& title,
                                  const QString& message) = 0;
};

// The dialogs of Qt itself: QFileDialog and QMessageBox.
class qt_dialogs final : public dialogs {
  public:
    std::optional<QString> open_file(QWidget* parent) override;
    std::optional<QString> choose_folder(QWidget* parent) override;
    void show_error(QWidget* parent, const QString& title, const QString& message) override;
    void show_warning(QWidget* parent, const QString& title, const QString& message) override;
    void show_information(QWidget* parent, const QString& title, const QString& message) override;
};

}  // namespace quirelane::ui
