#include "ui/qt_trash.h"

#include <QFile>

#include "document/error.h"

namespace quirelane::ui {

void qt_trash::move_to_trash(const std::filesystem::path& file) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(file.string()));
    if (!QFile::moveToTrash(path)) {
        throw error("cannot move " + file.string() + " to the trash");
    }
}

}  // namespace quirelane::ui
