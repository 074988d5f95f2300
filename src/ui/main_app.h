#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/app_state.h"
#include "ui/dialogs.h"
#include "ui/window_look.h"
#include "ui/worker_runs.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace quirelane::document {
struct style_census;
}

namespace quirelane::ui {

class window_receiver;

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
    MainApp(QWidget& root, std::shared_ptr<dialogs> dialogs,
            std::optional<double> pixels_per_point = std::nullopt);
    ~MainApp() override;
    MainApp(const MainApp&) = delete;
    MainApp& operator=(const MainApp&) = delete;

    // Handlers of the four buttons.
    void select_file();
    void select_folder();
    void start_task();
    void stop_task();

    // Takes `path` as the source document, as choosing it in the file dialog does: stores it,
    // shows its file name and fills the style list from it.
    void choose_input_file(const QString& path);

    // Tasks that a run's notices post to the window's thread.
    void update_progress(int val);
    // `planned` is the number of parts the run planned, when it got as far as planning them.
    void finish_ui(int count, std::optional<int> planned = std::nullopt);
    void reset_buttons();
    void show_run_failure(const QString& message);

    // The state shared with runs.
    const app_state& state() const { return *state_; }

    // The runs this window started; a share of it outlives the window, so that the program
    // can let a run still under way finish its part.
    std::shared_ptr<const worker_runs> runs() const { return runs_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    window_colors colors() const;
    void setup_styles();
    void init_ui();
    void replace_style_list(const document::style_census& census);
    QString selected_style() const;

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

    QString style_sheet_;

    QFrame* main_frame_ = nullptr;
    QPushButton* btn_file_ = nullptr;
    QLabel* lbl_file_ = nullptr;
    QComboBox* combo_styles_ = nullptr;
    QCheckBox* chk_standalone_ = nullptr;
    QPushButton* btn_folder_ = nullptr;
    QLabel* lbl_folder_ = nullptr;
    QLabel* lbl_percent_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* btn_run_ = nullptr;
    QPushButton* btn_stop_ = nullptr;

    // Whether the window was closed since it was last shown: the end of a run is not told.
    bool closed_ = false;
};

}  // namespace quirelane::ui
