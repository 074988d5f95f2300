#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace quirelane::ui {

// The modal dialogs the window asks the user through, and the file manager it hands a folder
// to. The window is given one at construction; tests hand in a fake that returns prepared
// answers and records the boxes it was asked to show and the folders it was asked to open.
class dialogs {
  public:
    virtual ~dialogs() = default;
    // A source document picked in a file-open dialog filtered to "Word files" ("*.docx") that
    // opens in `start_folder`; nothing when the user cancels.
    virtual std::optional<QString> open_file(QWidget* parent, const QString& start_folder) = 0;
    // A folder picked in a folder chooser that opens in `start_folder`; nothing when the user
    // cancels.
    virtual std::optional<QString> choose_folder(QWidget* parent, const QString& start_folder) = 0;
    // Modal message boxes; each returns when the user has closed it. `details`, when not empty,
    // is shown under the message as the box's informative text. A warning or information box
    // given a `folder` has a second button, "Open Folder", beside OK, and returns true when the
    // user closed it with that button; without a folder it has OK alone and returns false.
    virtual void show_error(QWidget* parent, const QString& title, const QString& message,
                            const QString& details) = 0;
    virtual bool show_warning(QWidget* parent, const QString& title, const QString& message,
                              const QString& details, const std::optional<QString>& folder) = 0;
    virtual bool show_information(QWidget* parent, const QString& title, const QString& message,
                                  const QString& details, const std::optional<QString>& folder) = 0;
    // Asks whether to go on with what `message` tells, with "Replace" and "Cancel" (the default,
    // and what Escape means); true for "Replace".
    virtual bool ask_to_replace(QWidget* parent, const QString& title, const QString& message,
                                const QString& details) = 0;
    // Opens `folder` in the desktop's file manager; false when none took it.
    virtual bool open_folder(const QString& folder) = 0;
};

// The dialogs of Qt itself: QFileDialog and QMessageBox; folders open through QDesktopServices.
class qt_dialogs final : public dialogs {
  public:
    std::optional<QString> open_file(QWidget* parent, const QString& start_folder) override;
    std::optional<QString> choose_folder(QWidget* parent, const QString& start_folder) override;
    void show_error(QWidget* parent, const QString& title, const QString& message,
                    const QString& details) override;
    bool show_warning(QWidget* parent, const QString& title, const QString& message,
                      const QString& details, const std::optional<QString>& folder) override;
    bool show_information(QWidget* parent, const QString& title, const QString& message,
                          const QString& details, const std::optional<QString>& folder) override;
    bool ask_to_replace(QWidget* parent, const QString& title, const QString& message,
                        const QString& details) override;
    bool open_folder(const QString& folder) override;
};

}  // namespace quirelane::ui
