#include "ui/app_main.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "ui/dialogs.h"
#include "ui/main_app.h"

#ifdef __APPLE__
#include "ui/macos_bundle.h"
#endif

namespace quirelane::ui {

std::optional<QString> document_argument(const QStringList& arguments) {
    bool only_documents = false;
    for (const QString& argument : arguments) {
        if (!only_documents && argument == QLatin1String("--")) {
            only_documents = true;
            continue;
        }
        if (argument.isEmpty() || (!only_documents && argument.startsWith(QLatin1Char('-')))) {
            continue;
        }
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        return QFileInfo(path).absoluteFilePath();
    }
    return std::nullopt;
}

int app_main(int argc, char** argv) {
    int exit_code = 0;
    std::shared_ptr<const worker_runs> runs;
    {
        QApplication app(argc, argv);
        // The desktop matches the window to its entry, org.quirelane.Quirelane.desktop, by this.
        QGuiApplication::setDesktopFileName(QStringLiteral("org.quirelane.Quirelane"));
        QWidget root;

        std::optional<double> pixels_per_point;
#ifdef __APPLE__
        // Fonts are drawn at 2 pixels per point, and the running bundle names its icon file.
        pixels_per_point = 2.0;
        set_bundle_icon_file();
#endif

        MainApp main_app(root, std::make_shared<qt_dialogs>(), pixels_per_point);
        runs = main_app.runs();
#ifdef _WIN32
        // Explorer's "Open with" names the document, as the installer registers it.
        if (const QStringList arguments = QApplication::arguments(); arguments.size() > 1) {
            main_app.choose_input_file(arguments.at(1));
        }
#endif
        root.show();
        // A document given to the window ("Open With" in a file manager) is taken as if chosen.
        if (const auto document = document_argument(QApplication::arguments().mid(1))) {
            main_app.choose_input_file(*document);
        }
        exit_code = QApplication::exec();
    }
    // Closing the window stopped a run still under way, as Stop does: the parts that had not
    // taken their names are being dropped, which takes a few hundredths of a second. Wait for
    // that, within a few seconds, then leave without running the libraries' clean-up under the
    // worker's feet. A part still unfinished then stays under its hidden temporary name, never
    // under a part's name.
    if (runs->any_live()) {
        runs->wait_until_done(std::chrono::seconds(5));
        std::_Exit(exit_code);
    }
    return exit_code;
}

}  // namespace quirelane::ui
