#include "ui/app_main.h"

#include <QApplication>
#include <QLabel>

namespace quirelane::ui {

int app_main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label("Quirelane");
    label.resize(460, 520);
    label.show();
    return app.exec();
}

}  // namespace quirelane::ui
