#include "ui/preview_window.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quirelane::ui {

preview_window::preview_window(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("preview"));
    setWindowTitle(QStringLiteral("Preview"));
    setModal(false);
    resize(420, 360);
    auto* column = new QVBoxLayout(this);
    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("lbl_preview"));
    line_->setWordWrap(true);
    column->addWidget(line_);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("list_preview"));
    list_->setUniformItemSizes(true);
    list_->setAccessibleName(QStringLiteral("Files a run would write"));
    line_->setBuddy(list_);
    column->addWidget(list_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    column->addWidget(buttons);
}

void preview_window::show_reading(const QString& document) {
    list_->clear();
    line_->setText(QStringLiteral("Reading %1…").arg(document));
    list_->setAccessibleDescription(line_->text());
}

void preview_window::show_names(const QString& document, const std::vector<std::string>& names) {
    list_->clear();
    QStringList items;
    items.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) items << QString::fromStdString(name);
    list_->addItems(items);
    line_->setText(
        names.size() == 1
            ? QStringLiteral("A run over %1 writes 1 file:").arg(document)
            : QStringLiteral("A run over %1 writes %2 files:").arg(document).arg(names.size()));
    list_->setAccessibleDescription(line_->text());
    if (list_->count() > 0) list_->setCurrentRow(0);
}

void preview_window::show_failure(const QString& message) {
    list_->clear();
    line_->setText(message);
    list_->setAccessibleDescription(message);
}

}  // namespace quirelane::ui
