#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quirelane::ui {

// The document the window is opened with, from its arguments without the program's name: the
// first that is not an option (a file manager's "Open With" gives a path, some a file: URL), as
// an absolute path; "--" ends the options. Nothing when none is given.
std::optional<QString> document_argument(const QStringList& arguments);

// Starts the window and runs its event loop; returns the program's exit code.
int app_main(int argc, char** argv);

}  // namespace quirelane::ui
