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
#include <QScreen>
#include <QShortcut>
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
#include "engine/earlier_parts.h"
#include "engine/read_failure_text.h"
#include "engine/saved_parts_text.h"
#include "engine/split_run.h"
#include "ui/desktop_notifier.h"
#include "ui/name_label.h"
#include "ui/preview_window.h"
#include "ui/qt_trash.h"
#include "ui/style_combo.h"
#include "ui/style_entries.h"
#include "ui/window_accessibility.h"
#include "ui/window_look.h"
#include "ui/window_receiver.h"
#include "ui/window_size.h"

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

// The first local file among dragged URLs when none is a Word file; empty otherwise.
QString dropped_other_file(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls() || !dropped_document(mime).isEmpty()) return {};
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) return url.toLocalFile();
    }
    return {};
}

// The names of the files a run of `choice` would write, as a dry run gives them; the failure's
// description instead when it cannot be planned, nothing when `is_running` was cleared.
struct planned_names {
    std::vector<std::string> names;
    std::optional<std::string> failure;
};

planned_names plan_names(const run_choice& choice, const std::atomic<bool>& is_running) {
    struct collecting_receiver final : engine::run_receiver {
        std::optional<std::string> failure;
        void progress(int) override {}
        void finished(int) override {}
        void failed(const std::string& description) override { failure = description; }
    } receiver;
    planned_names planned;
    engine::name_parts({.source = document::path_from_utf8(choice.source),
                        .style_names = {choice.style},
                        .output_folder = [] { return std::filesystem::path(); },
                        .is_running = is_running,
                        .receiver = receiver,
                        .standalone = choice.standalone,
                        .breaks = choice.breaks,
                        .outline_level = choice.outline_level},
                       [&planned](const std::string& name) { planned.names.push_back(name); });
    if (receiver.failure)
        planned.failure =
            engine::run_failure_text(document::path_from_utf8(choice.source), *receiver.failure);
    return planned;
}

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

// A TFrame row laid out left to right, without margins or spacing of its own.
std::pair<QFrame*, QHBoxLayout*> row_frame(const char* name, QWidget* parent) {
    auto* row = new QFrame(parent);
    row->setObjectName(QString::fromLatin1(name));
    row->setProperty(named_style, QStringLiteral("TFrame"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return {row, layout};
}

// The chosen file's or folder's name: wrapped at 380 pixels, inside a word where no space
// allows a break, so that a long name shows whole; centred, wrapped lines centred.
QLabel* make_path_label(const QString& text, const char* name, QWidget* parent) {
    QLabel* label = new name_label(text, parent);
    label->setProperty(named_style, QStringLiteral("Sub.TLabel"));
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedWidth(380);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// What the file label says of dropping, as its tooltip and accessible description.
const QString drop_hint =
    QStringLiteral("Drop a Word document (.docx, .docm, .dotx, .dotm) on the window to choose it");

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
                 std::optional<double> pixels_per_point, std::shared_ptr<engine::trash> trash,
                 std::shared_ptr<notifier> notifier)
    : root_(root),
      dialogs_(std::move(dialogs)),
      pixels_per_point_(pixels_per_point),
      state_(std::make_shared<app_state>()),
      runs_(std::make_shared<worker_runs>()),
      trash_(trash ? std::move(trash) : std::make_shared<qt_trash>()),
      notifier_(notifier ? std::move(notifier) : std::make_shared<desktop_notifier>()),
      mailbox_(std::make_shared<ui_mailbox<MainApp>>(*this)) {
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
    // A run that outlives the window posts nothing more and stops before its next element; so
    // do a preview and a reading of styles.
    mailbox_->close();
    if (receiver_) receiver_->detach();
    state_->is_running.store(false);
    if (preview_running_) preview_running_->store(false);
}

window_colors MainApp::colors() const {
    return {bg_color_, text_color_, secondary_text_, accent_color_};
}

void MainApp::setup_styles() {
    style_sheet_ = window_style_sheet(colors(), pixels_per_point_);
    root_.setStyleSheet(style_sheet_);
}

void MainApp::init_ui() {
    QVBoxLayout* column = build_main_frame();
    build_source_controls(column);
    build_style_controls(column);
    build_folder_controls(column);
    build_progress_display(column);
    build_run_controls(column);
    build_option(column);
    column->addStretch(1);

    describe_controls(root_);
    describe_selected_style(*combo_styles_);
    show_selected_parts();
    wire_keyboard();
    wire_drops();
}

// The main frame fills the window, with padding of 30 by 20 pixels from the window's edges (the
// frame's border included); its column holds every control.
QVBoxLayout* MainApp::build_main_frame() {
    auto* root_layout = new QVBoxLayout(&root_);
    root_layout->setContentsMargins(0, 0, 0, 0);
    root_layout->setSpacing(0);
    // The window may be made smaller than its controls want (a small screen): what does not fit
    // is cut at the bottom rather than the window being pushed off the screen.
    root_layout->setSizeConstraint(QLayout::SetNoConstraint);
    main_frame_ = new QFrame(&root_);
    main_frame_->setObjectName(QStringLiteral("main_frame"));
    main_frame_->setProperty(named_style, QStringLiteral("TFrame"));
    main_frame_->setProperty(drop_target, false);
    root_layout->addWidget(main_frame_);

    auto* column = new QVBoxLayout(main_frame_);
    column->setContentsMargins(30 - main_frame_border, 20 - main_frame_border,
                               30 - main_frame_border, 20 - main_frame_border);
    column->setSpacing(0);
    return column;
}

// The header, the button that chooses the document and the label of its name.
void MainApp::build_source_controls(QVBoxLayout* column) {
    auto* header = make_label(QStringLiteral("Quirelane"), "Header.TLabel", main_frame_);
    header->setObjectName(QStringLiteral("lbl_header"));
    stack(column, header, 0, 20, Qt::AlignHCenter);

    btn_file_ = make_button(QStringLiteral("&Choose Source File"), "btn_file", main_frame_);
    connect(btn_file_, &QPushButton::clicked, this, &MainApp::select_file);
    stack(column, btn_file_, 0, 5);

    lbl_file_ = make_path_label(QStringLiteral("No file selected"), "lbl_file", main_frame_);
    lbl_file_->setToolTip(drop_hint);
    stack(column, lbl_file_, 0, 15, Qt::AlignHCenter);
}

// The caption "Splitting Style:" with the selected entry's part count at its right, then the
// drop-down with "Preview" beside it.
void MainApp::build_style_controls(QVBoxLayout* column) {
    const auto [caption_row, caption_layout] = row_frame("style_caption_row", main_frame_);
    auto* style_caption = make_label(QStringLiteral("Splitting &Style:"), "TLabel", caption_row);
    style_caption->setObjectName(QStringLiteral("lbl_style"));
    caption_layout->addWidget(style_caption);
    caption_layout->addStretch(1);
    lbl_parts_ = make_label({}, "Sub.TLabel", caption_row);
    lbl_parts_->setObjectName(QStringLiteral("lbl_parts"));
    caption_layout->addWidget(lbl_parts_, 0, Qt::AlignBottom);
    stack(column, caption_row, 0, 5);

    const auto [combo_row, combo_layout] = row_frame("combo_row", main_frame_);
    combo_styles_ = new style_combo(combo_row);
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
    connect(combo_styles_, &QComboBox::currentIndexChanged, this, [this] {
        describe_selected_style(*combo_styles_);
        show_selected_parts();
        if (preview_ && preview_->isVisible()) compute_preview();
    });
    combo_layout->addWidget(combo_styles_, 1);
    combo_layout->addSpacing(5);
    btn_preview_ = make_button(QStringLiteral("Pre&view"), "btn_preview", combo_row);
    connect(btn_preview_, &QPushButton::clicked, this, &MainApp::show_preview);
    // As high as the drop-down, so that the row is the drop-down's height.
    btn_preview_->setFixedHeight(combo_styles_->sizeHint().height());
    combo_layout->addWidget(btn_preview_);
    stack(column, combo_row, 0, 15);
}

void MainApp::build_folder_controls(QVBoxLayout* column) {
    btn_folder_ = make_button(QStringLiteral("Choose &Output Folder"), "btn_folder", main_frame_);
    connect(btn_folder_, &QPushButton::clicked, this, &MainApp::select_folder);
    stack(column, btn_folder_, 0, 5);

    lbl_folder_ = make_path_label(QStringLiteral("No folder selected"), "lbl_folder", main_frame_);
    stack(column, lbl_folder_, 0, 15, Qt::AlignHCenter);
}

// "Progress:" and the percentage in a row, then the bar.
void MainApp::build_progress_display(QVBoxLayout* column) {
    const auto [progress_row, progress_layout] = row_frame("progress_row", main_frame_);
    auto* progress_caption = make_label(QStringLiteral("Progress:"), "Sub.TLabel", progress_row);
    progress_caption->setObjectName(QStringLiteral("lbl_progress"));
    progress_layout->addWidget(progress_caption);
    progress_layout->addStretch(1);
    lbl_percent_ = make_label(QStringLiteral("0%"), "Percent.TLabel", progress_row);
    lbl_percent_->setObjectName(QStringLiteral("lbl_percent"));
    progress_layout->addWidget(lbl_percent_);
    stack(column, progress_row, 10, 2);

    progress_ = new QProgressBar(main_frame_);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setProperty(named_style, QStringLiteral("Apple.Horizontal.TProgressbar"));
    progress_->setOrientation(Qt::Horizontal);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_caption->setBuddy(progress_);
    stack(column, progress_, 0, 25);
}

// "Start Process" and "Stop" sharing a row equally, 5 pixels each side of the gap.
void MainApp::build_run_controls(QVBoxLayout* column) {
    const auto [button_row, button_layout] = row_frame("button_row", main_frame_);
    btn_run_ = make_button(QStringLiteral("Start &Process"), "btn_run", button_row);
    btn_stop_ = make_button(QStringLiteral("S&top"), "btn_stop", button_row);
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
}

// The option of a run that makes every part stand on its own, in a row of its own.
void MainApp::build_option(QVBoxLayout* column) {
    chk_standalone_ = new QCheckBox(QStringLiteral("Make each part stand &alone"), main_frame_);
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
    connect(chk_standalone_, &QCheckBox::toggled, this, [this] {
        if (preview_ && preview_->isVisible()) compute_preview();
    });
    stack(column, chk_standalone_, 10, 0, Qt::AlignLeft);
}

// Ctrl+O chooses the document; Ctrl+Q closes the window, and so does Escape while no run is
// under way. Tab goes through the choices in order, the option before "Start Process".
void MainApp::wire_keyboard() {
    auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), &root_);
    connect(open, &QShortcut::activated, this, &MainApp::select_file);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &root_);
    connect(quit, &QShortcut::activated, &root_, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &root_);
    connect(escape, &QShortcut::activated, this, [this] {
        if (btn_run_->isEnabled() && !btn_stop_->isEnabled()) root_.close();
    });
    const std::vector<QWidget*> order = {btn_file_,       combo_styles_, btn_preview_, btn_folder_,
                                         chk_standalone_, btn_run_,      btn_stop_};
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
}

// Dropping a Word file (.docx, .docm, .dotx, .dotm) on the window chooses it; any other file is
// refused with a word.
void MainApp::wire_drops() {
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
    lbl_file_->setToolTip(path + QLatin1Char('\n') + drop_hint);
    // Read on a worker, as a run is: the window stays live. The newest choice's reading is the
    // one whose end counts.
    const int generation = ++style_generation_;
    awaiting_styles_ = true;
    root_.setCursor(Qt::BusyCursor);
    lbl_parts_->setText(QStringLiteral("Reading styles…"));
    combo_styles_->setAccessibleDescription(QStringLiteral("Reading the styles of ") +
                                            last_component(path));
    runs_->start([generation, source = to_native(path), mailbox = mailbox_] {
        std::shared_ptr<const document::style_census> census;
        QString failure;
        try {
            census = std::make_shared<const document::style_census>(
                document::read_style_census(document::path_from_utf8(source)));
        } catch (const std::exception& e) {
            failure = QStringLiteral("Failed to read styles: ") +
                      QString::fromStdString(engine::read_failure_text(
                          document::path_from_utf8(source), description(e)));
        }
        mailbox->post([generation, census, failure](MainApp& app) {
            app.styles_read(generation, census, failure);
        });
    });
}

void MainApp::styles_read(int generation, std::shared_ptr<const document::style_census> census,
                          const QString& failure) {
    // An older choice's reading ends after a newer one began: it is of no use any more.
    if (generation != style_generation_) return;
    awaiting_styles_ = false;
    root_.unsetCursor();
    if (census) {
        replace_style_list(*census);
    } else {
        describe_selected_style(*combo_styles_);
        show_selected_parts();
        start_after_reading_ = false;
        dialogs_->show_error(&root_, QStringLiteral("Error"), failure, {});
        return;
    }
    show_selected_parts();
    if (preview_ && preview_->isVisible()) compute_preview();
    if (std::exchange(start_after_reading_, false)) start_task();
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

// The selected entry's part count where everyone sees it, not only in the tooltip.
void MainApp::show_selected_parts() {
    if (reading_styles()) {
        lbl_parts_->setText(QStringLiteral("Reading styles…"));
        return;
    }
    const int selected = combo_styles_->currentIndex();
    lbl_parts_->setText(selected >= 0 ? combo_styles_->itemData(selected, parts_role).toString()
                                      : QString());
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

run_choice MainApp::current_choice() const {
    return {.source = state_->input_file(),
            .folder = state_->output_dir(),
            .style = selected_style().toStdString(),
            .breaks = entry_breaks(*combo_styles_, combo_styles_->currentIndex()),
            .outline_level = entry_outline_level(*combo_styles_, combo_styles_->currentIndex()),
            .standalone = chk_standalone_->isChecked()};
}

void MainApp::start_task() {
    if (state_->input_file().empty() || state_->output_dir().empty()) {
        dialogs_->show_warning(&root_, QStringLiteral("Warning"),
                               QStringLiteral("Please select file and folder first!"), {},
                               std::nullopt);
        return;
    }
    // The style list of the document chosen last is still being read: the run starts with it.
    if (reading_styles()) {
        start_after_reading_ = true;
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
    const run_choice choice = current_choice();
    state_->set_run_folder(choice.folder);

    // A folder without part files holds nothing a run concerns: the run starts at once.
    std::vector<std::string> present =
        engine::part_files_in(document::path_from_utf8(choice.folder));
    if (present.empty()) {
        begin_run(choice);
        return;
    }
    // Otherwise the run is planned first, off the window's thread, to know which of them it
    // replaces and which it leaves over.
    runs_->start([choice, present = std::move(present), state = state_, mailbox = mailbox_] {
        const planned_names planned = plan_names(choice, state->is_running);
        // A run that cannot be planned fails in its own words once started.
        const engine::earlier_parts parts =
            planned.failure ? engine::earlier_parts{}
                            : engine::sort_earlier_parts(present, planned.names);
        mailbox->post([choice, parts](MainApp& app) { app.confirm_earlier_parts(choice, parts); });
    });
}

void MainApp::confirm_earlier_parts(const run_choice& choice, const engine::earlier_parts& parts) {
    // Stopped, or closed, while the folder was being looked at: nothing was written.
    if (!state_->is_running.load() || closed_) {
        reset_buttons();
        return;
    }
    if (!parts.empty()) {
        const QString details =
            parts.left_over.empty()
                ? QStringLiteral("Replace writes the new parts over them.")
                : QStringLiteral(
                      "Replace writes the new parts over the files of the same name "
                      "and moves the earlier parts to the trash. Cancel writes "
                      "nothing.");
        const bool replace = dialogs_->ask_to_replace(
            &root_, QStringLiteral("Replace Files?"),
            from_native(engine::earlier_parts_text(parts, choice.folder)) + QLatin1Char('.'),
            details);
        if (!replace || !state_->is_running.load()) {
            reset_buttons();
            return;
        }
        try {
            engine::trash_left_over_parts(parts, document::path_from_utf8(choice.folder), *trash_);
        } catch (const std::exception& e) {
            dialogs_->show_error(&root_, QStringLiteral("Error"),
                                 QStringLiteral("Failed to move the earlier parts to the trash: ") +
                                     from_native(description(e)),
                                 QStringLiteral("Nothing was written."));
            reset_buttons();
            return;
        }
    }
    begin_run(choice);
}

void MainApp::begin_run(const run_choice& choice) {
    run_source_ = from_native(choice.source);
    run_started_ = std::chrono::steady_clock::now();
    // A file system stamps files by a coarser clock than this one: a part written at once may
    // bear a time a little before it.
    run_started_on_disk_ =
        std::filesystem::file_time_type::clock::now() - std::chrono::milliseconds(50);
    if (receiver_) receiver_->detach();
    receiver_ = std::make_shared<window_receiver>(*this, choice.source);
    // The worker holds its own share of the state and the receiver, never the window.
    runs_->start([choice, state = state_, receiver = receiver_, files = files_] {
        engine::run_process(
            {.source = document::path_from_utf8(choice.source),
             .style_names = {choice.style},
             .output_folder = [&choice] { return document::path_from_utf8(choice.folder); },
             .is_running = state->is_running,
             .receiver = *receiver,
             .files = files ? *files : document::system_file_operations(),
             .standalone = choice.standalone,
             .breaks = choice.breaks,
             .outline_level = choice.outline_level});
    });
}

void MainApp::stop_task() {
    state_->is_running.store(false);
    btn_stop_->setEnabled(false);
}

void MainApp::show_preview() {
    if (!preview_) preview_ = new preview_window(&root_);
    preview_->show();
    preview_->raise();
    compute_preview();
}

// Plans a run of the current choice off the window's thread, as a dry run does, for the preview;
// a preview still under way is stopped.
void MainApp::compute_preview() {
    if (!preview_) return;
    if (preview_running_) preview_running_->store(false);
    const int generation = ++preview_generation_;
    const run_choice choice = current_choice();
    const QString document = last_component(from_native(choice.source));
    if (choice.source.empty()) {
        preview_->show_failure(
            QStringLiteral("Choose a source document to see the files a run "
                           "would write."));
        return;
    }
    if (reading_styles()) {
        preview_->show_reading(document);
        return;  // computed again when the styles have been read
    }
    preview_->show_reading(document);
    auto running = std::make_shared<std::atomic<bool>>(true);
    preview_running_ = running;
    runs_->start([generation, document, choice, running, mailbox = mailbox_] {
        planned_names planned = plan_names(choice, *running);
        if (!running->load()) return;
        auto names = std::make_shared<const std::vector<std::string>>(std::move(planned.names));
        const QString failure = planned.failure ? QStringLiteral("Process failed: ") +
                                                      QString::fromStdString(*planned.failure)
                                                : QString();
        mailbox->post([generation, document, names, failure](MainApp& app) {
            app.show_preview_result(generation, document, names, failure);
        });
    });
}

void MainApp::show_preview_result(int generation, const QString& document,
                                  std::shared_ptr<const std::vector<std::string>> names,
                                  const QString& failure) {
    if (generation != preview_generation_ || !preview_) return;
    if (failure.isEmpty()) {
        preview_->show_names(document, *names);
    } else {
        preview_->show_failure(failure);
    }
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
    const bool done = state_->is_running.load();
    const QString split = QStringLiteral("%1 was split into %2")
                              .arg(last_component(run_source_), from_native(folder));
    tell_if_away(done ? QStringLiteral("Done") : QStringLiteral("Stopped"),
                 done ? split : from_native(engine::saved_parts_text(count, planned, folder)));
    const bool open =
        done
            ? dialogs_->show_information(
                  &root_, QStringLiteral("Done"),
                  QStringLiteral("Successfully created %1 files!").arg(count), split, offered)
            : dialogs_->show_warning(
                  &root_, QStringLiteral("Stopped"), QStringLiteral("Process was stopped by user."),
                  from_native(engine::saved_parts_text(count, planned, folder)), offered);
    if (open && offered && !dialogs_->open_folder(*offered)) {
        dialogs_->show_error(&root_, QStringLiteral("Error"),
                             QStringLiteral("No file manager opened the folder."), *offered);
    }
}

void MainApp::reset_buttons() {
    btn_run_->setEnabled(true);
    btn_stop_->setEnabled(false);
    // The next key goes to "Start Process", not to whatever control comes after Stop.
    btn_run_->setFocus(Qt::OtherFocusReason);
}

void MainApp::show_run_failure(const QString& message, std::optional<int> planned) {
    if (closed_) return;
    // A run that got as far as writing says how many parts it saved before it failed.
    QString details;
    const std::string folder = state_->run_folder();
    if (planned) {
        const auto saved =
            static_cast<int>(engine::parts_written_since(folder, run_started_on_disk_));
        details = from_native(engine::saved_parts_text(saved, planned, folder));
    }
    tell_if_away(QStringLiteral("Error"), message);
    dialogs_->show_error(&root_, QStringLiteral("Error"), message, details);
}

void MainApp::tell_if_away(const QString& summary, const QString& body) {
    if (std::chrono::steady_clock::now() - run_started_ < notice_after_) return;
    if (root_.isActiveWindow() || !root_.isVisible()) return;
    notifier_->notify(QStringLiteral("Quirelane: ") + summary, body);
    QApplication::alert(&root_);
}

// The window opens no larger than the screen's area that panels leave, its frame included.
void MainApp::fit_to_screen() {
    QScreen* screen = root_.screen();
    if (screen == nullptr) return;
    const QSize frame = root_.frameGeometry().size() - root_.geometry().size();
    const QRect available = screen->availableGeometry();
    const QSize fitted = size_within(root_.size(), available.size(), frame);
    if (fitted != root_.size()) root_.resize(fitted);
    // Moved into the area too, when it would stand partly outside it.
    const QRect at = root_.frameGeometry();
    if (!available.contains(at)) {
        root_.move(std::clamp(at.left(), available.left(),
                              std::max(available.left(), available.right() - at.width() + 1)),
                   std::clamp(at.top(), available.top(),
                              std::max(available.top(), available.bottom() - at.height() + 1)));
    }
}

void MainApp::refuse_drop(const QString& path) {
    dialogs_->show_warning(&root_, QStringLiteral("Warning"),
                           last_component(path) + QStringLiteral(" is not a Word document."),
                           drop_hint + QLatin1Char('.'), std::nullopt);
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
                if (!std::exchange(fitted_, true)) fit_to_screen();
                break;
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                const auto action = drop_action(drag->possibleActions());
                const bool taken = action && !dropped_document(drag->mimeData()).isEmpty();
                show_drop_target(*main_frame_, taken);
                // A local file of another kind is let in too, to be refused with a word when
                // dropped; the frame does not light up for it.
                if (taken || (action && !dropped_other_file(drag->mimeData()).isEmpty())) {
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
                const QString other = dropped_other_file(drop->mimeData());
                if (action && !other.isEmpty()) {
                    drop->ignore();
                    refuse_drop(other);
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
