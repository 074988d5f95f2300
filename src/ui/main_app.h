#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/package/file_operations.h"
#include "document/wordml/body_breaks.h"
#include "engine/earlier_parts.h"
#include "ui/app_state.h"
#include "ui/dialogs.h"
#include "ui/ui_mailbox.h"
#include "ui/window_look.h"
#include "ui/worker_runs.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace quirelane::document {
struct style_census;
}

namespace quirelane::ui {

class notifier;
class preview_window;
class window_receiver;

// What a run is made of, as the window holds it when the run (or its preview) starts.
struct run_choice {
    std::string source;
    std::string folder;
    std::string style;
    std::optional<document::break_kind> breaks;
    int outline_level = document::lowest_outline_level;
    bool standalone = false;
};

// The application: the main window's look, its widgets, the state shared with runs and every
// handler. Built on a root window that it does not own and must not outlive; the widgets it
// creates are children of the root. Each widget's objectName is its field name without the
// trailing underscore ("btn_file", "combo_styles", ...). Everything here runs on the window's
// thread; runs go on detached worker threads that hold their own share of the state.
class MainApp : public QObject {
    Q_OBJECT

  public:
    // Builds the window in its initial state. `pixels_per_point`, when given, is the scaling that
    // turns font sizes in points into pixels; otherwise the system's own conversion applies.
    // `trash` takes the earlier parts a run replaces the folder of, `notifier` tells of a long
    // run's end while the window is not active; left empty, the desktop's own serve.
    MainApp(QWidget& root, std::shared_ptr<dialogs> dialogs,
            std::optional<double> pixels_per_point = std::nullopt,
            std::shared_ptr<engine::trash> trash = nullptr,
            std::shared_ptr<notifier> notifier = nullptr);
    ~MainApp() override;
    MainApp(const MainApp&) = delete;
    MainApp& operator=(const MainApp&) = delete;

    // Handlers of the buttons.
    void select_file();
    void select_folder();
    void start_task();
    void stop_task();
    void show_preview();

    // Takes `path` as the source document, as choosing it in the file dialog does: stores it,
    // shows its file name and reads its styles on a worker thread, which fill the style list
    // when they have been read (a newer choice wins over one still being read).
    void choose_input_file(const QString& path);

    // Whether the styles of a document chosen are still being read.
    bool reading_styles() const { return awaiting_styles_; }

    // Tasks that a run's notices post to the window's thread.
    void update_progress(int val);
    // `planned` is the number of parts the run planned, when it got as far as planning them.
    void finish_ui(int count, std::optional<int> planned = std::nullopt);
    void reset_buttons();
    void show_run_failure(const QString& message, std::optional<int> planned = std::nullopt);

    // How long a run must take for its end to be told by a notification when the window is not
    // active; 3 seconds unless set.
    void set_notice_after(std::chrono::milliseconds after) { notice_after_ = after; }

    // The state shared with runs.
    const app_state& state() const { return *state_; }

    // The runs this window started; a share of it outlives the window, so that the program
    // can let a run still under way finish its part.
    std::shared_ptr<const worker_runs> runs() const { return runs_; }
    // The file operations the runs started from now on write their parts through: the system's
    // unless others are given here (a test's, say).
    void write_parts_through(std::shared_ptr<document::file_operations> files) {
        files_ = std::move(files);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    window_colors colors() const;
    void setup_styles();
    void init_ui();
    // The phases of init_ui, top to bottom.
    QVBoxLayout* build_main_frame();
    void build_source_controls(QVBoxLayout* column);
    void build_style_controls(QVBoxLayout* column);
    void build_folder_controls(QVBoxLayout* column);
    void build_progress_display(QVBoxLayout* column);
    void build_run_controls(QVBoxLayout* column);
    void build_option(QVBoxLayout* column);
    void wire_keyboard();
    void wire_drops();

    // The end of a reading of styles that choose_input_file started as reading `generation`.
    void styles_read(int generation, std::shared_ptr<const document::style_census> census,
                     const QString& failure);
    void replace_style_list(const document::style_census& census);
    void show_selected_parts();
    QString selected_style() const;
    run_choice current_choice() const;
    // Starts the run of `choice` once nothing in its folder stands in the way.
    void begin_run(const run_choice& choice);
    // Asks whether the earlier parts in the folder of `choice` go, then starts the run or not.
    void confirm_earlier_parts(const run_choice& choice, const engine::earlier_parts& parts);
    void compute_preview();
    void show_preview_result(int generation, const QString& document,
                             std::shared_ptr<const std::vector<std::string>> names,
                             const QString& failure);
    // When a run of some length ends while the window is not active: a notification, and the
    // window marked as wanting attention.
    void tell_if_away(const QString& summary, const QString& body);
    void fit_to_screen();
    void refuse_drop(const QString& path);

    QWidget& root_;
    std::shared_ptr<dialogs> dialogs_;
    std::optional<double> pixels_per_point_;

    QString bg_color_;
    QString text_color_;
    QString secondary_text_;
    QString accent_color_;

    // input_file, output_dir (under one lock) and is_running; shared with the worker of a run.
    std::shared_ptr<app_state> state_;
    std::shared_ptr<window_receiver> receiver_;
    std::shared_ptr<worker_runs> runs_;
    std::shared_ptr<document::file_operations> files_;  // none: the system's
    std::shared_ptr<engine::trash> trash_;
    std::shared_ptr<notifier> notifier_;
    std::shared_ptr<ui_mailbox<MainApp>> mailbox_;

    QString style_sheet_;

    QFrame* main_frame_ = nullptr;
    QPushButton* btn_file_ = nullptr;
    QLabel* lbl_file_ = nullptr;
    QLabel* lbl_parts_ = nullptr;
    QComboBox* combo_styles_ = nullptr;
    QPushButton* btn_preview_ = nullptr;
    QCheckBox* chk_standalone_ = nullptr;
    QPushButton* btn_folder_ = nullptr;
    QLabel* lbl_folder_ = nullptr;
    QLabel* lbl_percent_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* btn_run_ = nullptr;
    QPushButton* btn_stop_ = nullptr;

    QPointer<preview_window> preview_;

    // Whether the window was closed since it was last shown: the end of a run is not told.
    bool closed_ = false;
    bool fitted_ = false;

    // Whether the newest choice's styles are still being read, its number, and what waits.
    bool awaiting_styles_ = false;
    int style_generation_ = 0;
    bool start_after_reading_ = false;
    // The newest preview's number and its stop flag.
    int preview_generation_ = 0;
    std::shared_ptr<std::atomic<bool>> preview_running_;

    // The run under way or last run: its document, and when it started.
    QString run_source_;
    std::chrono::steady_clock::time_point run_started_;
    std::filesystem::file_time_type run_started_on_disk_;
    std::chrono::milliseconds notice_after_{3000};
};

}  // namespace quirelane::ui
