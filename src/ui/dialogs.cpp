#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace quirelane::ui {

std::optional<QString> qt_dialogs::open_file(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                      QStringLiteral("Word files (*.docx)"));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> qt_dialogs::choose_folder(QWidget* parent) {
    const QString path = QFileDialog::getExistingDirectory(parent);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

void qt_dialogs::show_error(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::critical(parent, title, message);
}

void qt_dialogs::show_warning(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::warning(parent, title, message);
}

void qt_dialogs::show_information(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::information(parent, title, message);
}

}  // namespace quirelane::ui
