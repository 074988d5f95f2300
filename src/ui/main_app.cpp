#include "ui/main_app.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <string_view>
#include <utility>

#include "document/error.h"
#include "document/utf8_path.h"
#include "document/wordml/file_extension.h"
#include "document/wordml/style_list.h"
#include "engine/read_failure_text.h"
#include "engine/saved_parts_text.h"
#include "engine/split_run.h"
#include "ui/name_label.h"
#include "ui/style_entries.h"
#include "ui/window_accessibility.h"
#include "ui/window_look.h"
#include "ui/window_receiver.h"

namespace quirelane::ui {
namespace {

#ifdef _WIN32
// A path as the engine takes it: UTF-8 (the system's 8-bit encoding would lose names in other
// scripts), which document::path_from_utf8 makes a path of.
std::string to_native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// A path as the engine gives it, for the window.
QString from_native(const std::string& path) { return QString::fromStdString(path); }
#else
// A path as the engine and the file system take it.
std::string to_native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A path as the engine and the file system give it, for the window.
QString from_native(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
#endif

// The last component of a path: the file name with its extension, or empty for a root folder.
QString last_component(const QString& path) {
    return from_native(document::utf8_of(document::path_from_utf8(to_native(path)).filename()));
}

// The folder that holds `path`.
QString folder_of(const QString& path) {
    return from_native(document::utf8_of(document::path_from_utf8(to_native(path)).parent_path()));
}

// How a dropped document is taken: as a copy, or as a link where the drag offers no copy;
// never as a move, after which the application the drag came from may delete the user's file.
std::optional<Qt::DropAction> drop_action(Qt::DropActions possible) {
    if (possible.testFlag(Qt::CopyAction)) return Qt::CopyAction;
    if (possible.testFlag(Qt::LinkAction)) return Qt::LinkAction;
    return std::nullopt;
}

// Whether a path names a WordprocessingML package by its extension: a document or template,
// macro-enabled or not.
bool is_wordml_path(const QString& path) {
    for (const std::string_view extension : document::wordml_extensions) {
        if (path.endsWith(QLatin1String(extension.data(), static_cast<qsizetype>(extension.size())),
                          Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

// The first local Word file (.docx, .docm, .dotx, .dotm) among dragged URLs; empty when there is
// none.
QString dropped_document(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) return {};
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile() && is_wordml_path(url.toLocalFile())) return url.toLocalFile();
    }
    return {};
}

// Shows the wait cursor while it lives.
class wait_cursor {
  public:
    wait_cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~wait_cursor() { QApplication::restoreOverrideCursor(); }
    wait_cursor(const wait_cursor&) = delete;
    wait_cursor& operator=(const wait_cursor&) = delete;
};

// Places `widget` in a column with `above` and `below` pixels of space around it.
void stack(QVBoxLayout* column, QWidget* widget, int above, int below, Qt::Alignment align = {}) {
    if (above > 0) column->addSpacing(above);
    column->addWidget(widget, 0, align);
    if (below > 0) column->addSpacing(below);
}

QLabel* make_label(const QString& text, const char* style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty(named_style, QString::fromLatin1(style));
    return label;
}

QPushButton* make_button(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty(named_style, QStringLiteral("TButton"));
    // Reachable with Tab on every system; Space, Enter and Return press it.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(true);
    return button;
}

}  // namespace

MainApp::MainApp(QWidget& root, std::shared_ptr<dialogs> dialogs,
                 std::optional<double> pixels_per_point)
    : root_(root),
      dialogs_(std::move(dialogs)),
      pixels_per_point_(pixels_per_point),
      state_(std::make_shared<app_state>()),
      runs_(std::make_shared<worker_runs>()) {
    root_.setWindowTitle(QStringLiteral("Quirelane"));
    root_.resize(460, 520);
    bg_color_ = QStringLiteral("#f5f5f7");
    text_color_ = QStringLiteral("#1d1d1f");
    secondary_text_ = QStringLiteral("#86868b");
    accent_color_ = QStringLiteral("#0071e3");
    QPalette root_palette = root_.palette();
    root_palette.setColor(QPalette::Window, QColor(bg_color_));
    root_.setPalette(root_palette);
    root_.setAutoFillBackground(true);
    state_->set_input_file({});
    state_->set_output_dir({});
    state_->is_running.store(false);
    // Fusion plays the part of the "clam" theme: a plain, fully style-sheet-able look.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // One light look whatever the desktop's palette: the drop-down's list and the message boxes
    // take the application's palette, not the window's, and tooltips a palette of their own.
    QApplication::setPalette(window_palette(colors()));
    QToolTip::setPalette(window_palette(colors()));
    setup_styles();
    init_ui();
}

MainApp::~MainApp() {
    // A run that outlives the window posts nothing more and stops before its next element.
    if (receiver_) receiver_->detach();
    state_->is_running.store(false);
}

window_colors MainApp::colors() const {
    return {bg_color_, text_color_, secondary_text_, accent_color_};
}

void MainApp::setup_styles() {
    style_sheet_ = window_style_sheet(colors(), pixels_per_point_);
    root_.setStyleSheet(style_sheet_);
}

void MainApp::init_ui() {
    auto* root_layout = new QVBoxLayout(&root_);
    root_layout->setContentsMargins(0, 0, 0, 0);
    root_layout->setSpacing(0);
    auto* main_frame = new QFrame(&root_);
    main_frame_ = main_frame;
    main_frame->setObjectName(QStringLiteral("main_frame"));
    main_frame->setProperty(named_style, QStringLiteral("TFrame"));
    main_frame->setProperty(drop_target, false);
    root_layout->addWidget(main_frame);

    // Padding of 30 by 20 pixels from the window's edges, the frame's border included.
    auto* column = new QVBoxLayout(main_frame);
    column->setContentsMargins(30 - main_frame_border, 20 - main_frame_border,
                               30 - main_frame_border, 20 - main_frame_border);
    column->setSpacing(0);

    auto* header = make_label(QStringLiteral("Quirelane"), "Header.TLabel", main_frame);
    header->setObjectName(QStringLiteral("lbl_header"));
    stack(column, header, 0, 20, Qt::AlignHCenter);

    btn_file_ = make_button(QStringLiteral("Choose Source File"), "btn_file", main_frame);
    connect(btn_file_, &QPushButton::clicked, this, &MainApp::select_file);
    stack(column, btn_file_, 0, 5);

    // The chosen file's and folder's names: wrapped at 380 pixels, inside a word where no space
    // allows a break, so that a long name shows whole; centred, wrapped lines centred.
    const auto path_label = [&](const QString& text, const char* name) {
        QLabel* label = new name_label(text, main_frame);
        label->setProperty(named_style, QStringLiteral("Sub.TLabel"));
        label->setObjectName(QString::fromLatin1(name));
        label->setFixedWidth(380);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return label;
    };
    lbl_file_ = path_label(QStringLiteral("No file selected"), "lbl_file");
    stack(column, lbl_file_, 0, 15, Qt::AlignHCenter);

    auto* style_caption = make_label(QStringLiteral("Splitting Style:"), "TLabel", main_frame);
    style_caption->setObjectName(QStringLiteral("lbl_style"));
    stack(column, style_caption, 0, 5, Qt::AlignLeft);

    combo_styles_ = new QComboBox(main_frame);
    style_caption->setBuddy(combo_styles_);
    combo_styles_->setObjectName(QStringLiteral("combo_styles"));
    combo_styles_->setEditable(false);
    combo_styles_->setFocusPolicy(Qt::StrongFocus);
    // With an empty list the drop-down keeps showing the earlier selection as its placeholder,
    // drawn like a selected entry.
    QPalette combo_palette = combo_styles_->palette();
    combo_palette.setColor(QPalette::PlaceholderText, combo_palette.color(QPalette::ButtonText));
    combo_styles_->setPalette(combo_palette);
    combo_styles_->installEventFilter(this);
    connect(combo_styles_, &QComboBox::currentIndexChanged, this,
            [this] { describe_selected_style(*combo_styles_); });
    stack(column, combo_styles_, 0, 15);

    btn_folder_ = make_button(QStringLiteral("Choose Output Folder"), "btn_folder", main_frame);
    connect(btn_folder_, &QPushButton::clicked, this, &MainApp::select_folder);
    stack(column, btn_folder_, 0, 5);

    lbl_folder_ = path_label(QStringLiteral("No folder selected"), "lbl_folder");
    stack(column, lbl_folder_, 0, 15, Qt::AlignHCenter);

    // A TFrame row laid out left to right, without margins or spacing of its own.
    const auto row_frame = [&](const char* name) {
        auto* row = new QFrame(main_frame);
        row->setObjectName(QString::fromLatin1(name));
        row->setProperty(named_style, QStringLiteral("TFrame"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        return std::pair{row, layout};
    };

    const auto [progress_row, progress_layout] = row_frame("progress_row");
    auto* progress_caption = make_label(QStringLiteral("Progress:"), "Sub.TLabel", progress_row);
    progress_caption->setObjectName(QStringLiteral("lbl_progress"));
    progress_layout->addWidget(progress_caption);
    progress_layout->addStretch(1);
    lbl_percent_ = make_label(QStringLiteral("0%"), "Percent.TLabel", progress_row);
    lbl_percent_->setObjectName(QStringLiteral("lbl_percent"));
    progress_layout->addWidget(lbl_percent_);
    stack(column, progress_row, 10, 2);

    progress_ = new QProgressBar(main_frame);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setProperty(named_style, QStringLiteral("Apple.Horizontal.TProgressbar"));
    progress_->setOrientation(Qt::Horizontal);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_caption->setBuddy(progress_);
    stack(column, progress_, 0, 25);

    const auto [button_row, button_layout] = row_frame("button_row");
    btn_run_ = make_button(QStringLiteral("Start Process"), "btn_run", button_row);
    btn_stop_ = make_button(QStringLiteral("Stop"), "btn_stop", button_row);
    btn_stop_->setEnabled(false);
    for (QPushButton* button : {btn_run_, btn_stop_}) {
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    connect(btn_run_, &QPushButton::clicked, this, &MainApp::start_task);
    connect(btn_stop_, &QPushButton::clicked, this, &MainApp::stop_task);
    button_layout->addWidget(btn_run_, 1);
    button_layout->addSpacing(5 + 5);
    button_layout->addWidget(btn_stop_, 1);
    stack(column, button_row, 0, 0);

    // The option of a run that makes every part stand on its own, in a row of its own.
    chk_standalone_ = new QCheckBox(QStringLiteral("Make each part stand alone"), main_frame);
    chk_standalone_->setObjectName(QStringLiteral("chk_standalone"));
    chk_standalone_->setProperty(named_style, QStringLiteral("TCheckbutton"));
    chk_standalone_->setChecked(false);
    chk_standalone_->setFocusPolicy(Qt::StrongFocus);
    chk_standalone_->setToolTip(QStringLiteral(
        "Each part keeps the list, note and caption numbers it had in the document, takes the "
        "page setup, headers and footers of its own section, leaves out bookmarks and comment "
        "ranges whose other end is in another part, leads its links into another part to that "
        "part's file, and keeps only the comments, notes and lists it reaches. Unchecked, a "
        "part is the document with only its text changed."));
    stack(column, chk_standalone_, 10, 0, Qt::AlignLeft);

    column->addStretch(1);

    describe_controls(root_);
    describe_selected_style(*combo_styles_);

    // Dropping a Word file (.docx, .docm, .dotx, .dotm) on the window chooses it.
    root_.setAcceptDrops(true);
    root_.installEventFilter(this);
}

void MainApp::select_file() {
    // The dialog opens where the chosen document is, else in the current folder.
    const QString chosen = from_native(state_->input_file());
    const QString start = chosen.isEmpty() ? QDir::currentPath() : folder_of(chosen);
    const std::optional<QString> path = dialogs_->open_file(&root_, start);
    if (!path) return;
    choose_input_file(*path);
}

void MainApp::choose_input_file(const QString& path) {
    state_->set_input_file(to_native(path));
    lbl_file_->setText(last_component(path));
    lbl_file_->setToolTip(path);
    try {
        document::style_census census;
        {
            const wait_cursor busy;
            census = document::read_style_census(document::path_from_utf8(to_native(path)));
        }
        replace_style_list(census);
    } catch (const std::exception& e) {
        dialogs_->show_error(&root_, QStringLiteral("Error"),
                             QStringLiteral("Failed to read styles: ") +
                                 QString::fromStdString(engine::read_failure_text(
                                     document::path_from_utf8(to_native(path)), description(e))));
    }
}

void MainApp::replace_style_list(const document::style_census& census) {
    const QString kept = selected_style();
    fill_style_entries(*combo_styles_, census);
    if (census.names.empty()) {
        // The entries for breaks alone are not chosen for the user.
        combo_styles_->setCurrentIndex(-1);
        combo_styles_->setPlaceholderText(kept);
    } else {
        combo_styles_->setPlaceholderText({});
        combo_styles_->setCurrentIndex(0);
    }
    // The first entry was selected as it was added, before its tooltip was set.
    describe_selected_style(*combo_styles_);
}

QString MainApp::selected_style() const {
    return combo_styles_->currentIndex() >= 0 ? combo_styles_->currentText()
                                              : combo_styles_->placeholderText();
}

void MainApp::select_folder() {
    // The chooser opens in the chosen output folder, else where the chosen document is, else in
    // the current folder.
    const QString folder = from_native(state_->output_dir());
    const QString document = from_native(state_->input_file());
    const QString start = !folder.isEmpty()     ? folder
                          : !document.isEmpty() ? folder_of(document)
                                                : QDir::currentPath();
    const std::optional<QString> path = dialogs_->choose_folder(&root_, start);
    if (!path) return;
    state_->set_output_dir(to_native(*path));
    lbl_folder_->setText(last_component(*path));
    lbl_folder_->setToolTip(*path);
}

void MainApp::start_task() {
    if (state_->input_file().empty() || state_->output_dir().empty()) {
        dialogs_->show_warning(&root_, QStringLiteral("Warning"),
                               QStringLiteral("Please select file and folder first!"), {},
                               std::nullopt);
        return;
    }
    state_->is_running.store(true);
    // Stop is enabled first so that keyboard focus moves on to it from the start button.
    btn_stop_->setEnabled(true);
    btn_run_->setEnabled(false);
    progress_->setValue(0);
    lbl_percent_->setText(QStringLiteral("0%"));
    // A run takes what is chosen when it starts; a document, style, folder or option chosen
    // during it applies to the next run.
    const std::string source = state_->input_file();
    const std::string folder = state_->output_dir();
    const std::string target_style_name = selected_style().toStdString();
    const auto breaks = entry_breaks(*combo_styles_, combo_styles_->currentIndex());
    const bool standalone = chk_standalone_->isChecked();
    state_->set_run_folder(folder);

    if (receiver_) receiver_->detach();
    receiver_ = std::make_shared<window_receiver>(*this, source);
    // The worker holds its own share of the state and the receiver, never the window.
    runs_->start([source, folder, target_style_name, breaks, standalone, state = state_,
                  receiver = receiver_] {
        engine::run_process(
            {.source = document::path_from_utf8(source),
             .style_name = target_style_name,
             .output_folder = [&folder] { return document::path_from_utf8(folder); },
             .is_running = state->is_running,
             .receiver = *receiver,
             .standalone = standalone,
             .breaks = breaks});
    });
}

void MainApp::stop_task() {
    state_->is_running.store(false);
    btn_stop_->setEnabled(false);
}

void MainApp::update_progress(int val) {
    progress_->setValue(val);
    lbl_percent_->setText(QString::number(val) + QLatin1Char('%'));
}

void MainApp::finish_ui(int count, std::optional<int> planned) {
    progress_->setValue(100);
    lbl_percent_->setText(QStringLiteral("100%"));
    reset_buttons();
    // A window closed during the run has nobody to tell.
    if (closed_) return;
    // The folder the run wrote to, whatever was chosen during it.
    const std::string folder = state_->run_folder();
    std::optional<QString> offered;
    if (!folder.empty()) offered = from_native(folder);
    const bool open =
        state_->is_running.load()
            ? dialogs_->show_information(
                  &root_, QStringLiteral("Done"),
                  QStringLiteral("Successfully created %1 files!").arg(count), {}, offered)
            : dialogs_->show_warning(
                  &root_, QStringLiteral("Stopped"), QStringLiteral("Process was stopped by user."),
                  from_native(engine::saved_parts_text(count, planned, folder)), offered);
    if (open && offered) dialogs_->open_folder(*offered);
}

void MainApp::reset_buttons() {
    btn_run_->setEnabled(true);
    btn_stop_->setEnabled(false);
}

void MainApp::show_run_failure(const QString& message) {
    if (closed_) return;
    dialogs_->show_error(&root_, QStringLiteral("Error"), message);
}

bool MainApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &root_) {
        // While a document the window would take is dragged over it, the main frame shows it.
        switch (event->type()) {
            case QEvent::Close:
                // Closing the window during a run stops it, as Stop does; the run's end is then
                // told to nobody.
                if (!btn_run_->isEnabled() && btn_stop_->isEnabled()) stop_task();
                closed_ = true;
                break;
            case QEvent::Show:
                closed_ = false;
                break;
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                const auto action = drop_action(drag->possibleActions());
                const bool taken = action && !dropped_document(drag->mimeData()).isEmpty();
                show_drop_target(*main_frame_, taken);
                if (taken) {
                    drag->setDropAction(*action);
                    drag->accept();
                    return true;
                }
                break;
            }
            case QEvent::DragLeave:
                show_drop_target(*main_frame_, false);
                break;
            case QEvent::Drop: {
                show_drop_target(*main_frame_, false);
                auto* drop = static_cast<QDropEvent*>(event);
                const auto action = drop_action(drop->possibleActions());
                const QString path = dropped_document(drop->mimeData());
                if (action && !path.isEmpty()) {
                    drop->setDropAction(*action);
                    drop->accept();
                    choose_input_file(path);
                    return true;
                }
                break;
            }
            default:
                break;
        }
    } else if (watched == combo_styles_ && event->type() == QEvent::KeyPress) {
        // Enter opens the list, as Space already does.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            combo_styles_->showPopup();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quirelane::ui
