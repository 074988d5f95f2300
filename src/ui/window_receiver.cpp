#include "ui/window_receiver.h"

#include <QString>
#include <utility>

#include "engine/read_failure_text.h"
#include "ui/main_app.h"
#include "ui/post_to_ui.h"

namespace quirelane::ui {

window_receiver::window_receiver(MainApp& app, std::filesystem::path source)
    : source_(std::move(source)), app_(&app) {}

// Queues `task(app)` on the window. The window is the task's context, so the task only runs while
// the window exists; the lock keeps the window from going away while the task is being queued.
template <typename Task>
void window_receiver::post(Task&& task) {
    std::lock_guard lock(app_mutex_);
    if (app_ == nullptr) return;
    post_to_ui(app_, [app = app_, task = std::forward<Task>(task)] { task(*app); });
}

void window_receiver::planned(int parts) { planned_parts_ = parts; }

void window_receiver::progress(int val) {
    if (val == last_seen_progress_) return;
    last_seen_progress_ = val;
    latest_progress_.store(val);
    if (update_pending_.exchange(true)) return;
    post([self = shared_from_this()](MainApp& app) {
        // Cleared before the value is read: a value stored after the read posts a task of its own.
        self->update_pending_.store(false);
        app.update_progress(self->latest_progress_.load());
    });
}

void window_receiver::finished(int count) {
    post([count, planned = planned_parts_](MainApp& app) { app.finish_ui(count, planned); });
}

void window_receiver::failed(const std::string& description) {
    const QString message = QStringLiteral("Process failed: ") +
                            QString::fromStdString(engine::run_failure_text(source_, description));
    post([message, planned = planned_parts_](MainApp& app) {
        app.show_run_failure(message, planned);
    });
    post([](MainApp& app) { app.reset_buttons(); });
}

void window_receiver::detach() {
    std::lock_guard lock(app_mutex_);
    app_ = nullptr;
}

}  // namespace quirelane::ui
