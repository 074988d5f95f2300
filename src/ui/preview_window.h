#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;

namespace quirelane::ui {

// The names of the files a run would write for the current choice, as a dry run gives them, in a
// window of their own beside the main one: a line that says what is shown (or that the document
// is being read), then the names in a list that scrolls. Its objectName is "preview"; the line is
// "lbl_preview" and the list "list_preview".
class preview_window final : public QDialog {
  public:
    explicit preview_window(QWidget* parent);

    // While the run is being planned: the list empties and the line says so.
    void show_reading(const QString& document);
    void show_names(const QString& document, const std::vector<std::string>& names);
    void show_failure(const QString& message);

  private:
    QLabel* line_;
    QListWidget* list_;
};

}  // namespace quirelane::ui
