#include "ui/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace quirelane::ui {
namespace {

// A box of `icon` with OK and, when there is a folder to offer, "Open Folder"; true when the
// user pressed "Open Folder". OK stays the default button, and Escape means OK.
bool show_box(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& message,
              const QString& details, const std::optional<QString>& folder) {
    QMessageBox box(icon, title, message, QMessageBox::Ok, parent);
    if (!details.isEmpty()) box.setInformativeText(details);
    QPushButton* open = nullptr;
    if (folder) open = box.addButton(QStringLiteral("Open Folder"), QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    // Beside OK, the added button leaves Qt no single button to pick for Escape by itself; without
    // this line, Escape would not close a box that offers a folder.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    // The null test matters when no folder was offered: clickedButton() may be null as well, and
    // two nulls would compare equal.
    return open != nullptr && box.clickedButton() == open;
}

}  // namespace

std::optional<QString> qt_dialogs::open_file(QWidget* parent, const QString& start_folder) {
    const QString path = QFileDialog::getOpenFileName(parent, QString(), start_folder,
                                                      QStringLiteral("Word files (*.docx)"));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> qt_dialogs::choose_folder(QWidget* parent, const QString& start_folder) {
    const QString path = QFileDialog::getExistingDirectory(parent, QString(), start_folder);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

void qt_dialogs::show_error(QWidget* parent, const QString& title, const QString& message,
                            const QString& details) {
    if (details.isEmpty()) {
        QMessageBox::critical(parent, title, message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok, parent);
    box.setInformativeText(details);
    box.exec();
}

bool qt_dialogs::ask_to_replace(QWidget* parent, const QString& title, const QString& message,
                                const QString& details) {
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("replace_question"));
    if (!details.isEmpty()) box.setInformativeText(details);
    QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

bool qt_dialogs::show_warning(QWidget* parent, const QString& title, const QString& message,
                              const QString& details, const std::optional<QString>& folder) {
    return show_box(QMessageBox::Warning, parent, title, message, details, folder);
}

bool qt_dialogs::show_information(QWidget* parent, const QString& title, const QString& message,
                                  const QString& details, const std::optional<QString>& folder) {
    return show_box(QMessageBox::Information, parent, title, message, details, folder);
}

bool qt_dialogs::open_folder(const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace quirelane::ui
