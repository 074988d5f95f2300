// Measures how responsive the window stays during a run over a document of 50,000 body
// elements: the longest gap between event-loop iterations and the time a no-op posted from
// another thread waits before it runs. Compares the window's own receiver (merged progress
// updates) with one that posts a task per progress notice. Prints figures; checks nothing.
//
//   quirelane_ui_responsiveness [elements]
#include <QApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "engine/split_run.h"
#include "support/test_package.h"
#include "ui/main_app.h"
#include "ui/post_to_ui.h"

namespace {

using namespace quirelane;

class silent_dialogs final : public ui::dialogs {
  public:
    std::optional<QString> file;
    std::optional<QString> folder;
    int boxes = 0;
    QString last_message;
    std::optional<QString> open_file(QWidget*, const QString&) override { return file; }
    std::optional<QString> choose_folder(QWidget*, const QString&) override { return folder; }
    void show_error(QWidget*, const QString&, const QString& m, const QString&) override {
        note(m);
    }
    bool ask_to_replace(QWidget*, const QString&, const QString& m, const QString&) override {
        note(m);
        return true;
    }
    bool show_warning(QWidget*, const QString&, const QString& m, const QString&,
                      const std::optional<QString>&) override {
        note(m);
        return false;
    }
    bool show_information(QWidget*, const QString&, const QString& m, const QString&,
                          const std::optional<QString>&) override {
        note(m);
        return false;
    }
    bool open_folder(const QString&) override { return true; }

    // May be empty. It is called after the count and the message are updated, so a handler that
    // ends a waiting loop leaves both ready to read.
    std::function<void()> on_box;

  private:
    void note(const QString& m) {
        ++boxes;
        last_message = m;
        if (on_box) on_box();
    }
};

// Posts one task per notice: what the window's receiver avoids.
class unmerged_receiver final : public engine::run_receiver {
  public:
    explicit unmerged_receiver(ui::MainApp& app) : app_(&app) {}
    void progress(int val) override {
        // The lambda copies the window pointer rather than the receiver, so a queued task needs
        // only the window to be alive when it runs.
        ui::post_to_ui(app_, [app = app_, val] { app->update_progress(val); });
    }
    void finished(int count) override {
        ui::post_to_ui(app_, [app = app_, count] { app->finish_ui(count); });
    }
    void failed(const std::string&) override {
        ui::post_to_ui(app_, [app = app_] { app->reset_buttons(); });
    }

  private:
    ui::MainApp* app_;
};

// Result of one measurement, with times in milliseconds. The three wait figures stay 0 when no
// probe ran.
struct figures {
    double run_ms = 0;
    double longest_loop_gap_ms = 0;
    double median_noop_ms = 0;
    double p99_noop_ms = 0;
    double longest_noop_ms = 0;
    std::size_t noops = 0;
    int progress_updates = 0;
};

double ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

enum class mode { idle, merged, unmerged };

figures measure(mode how, const std::filesystem::path& source, const std::filesystem::path& out) {
    using clock = std::chrono::steady_clock;
    auto dialogs = std::make_shared<silent_dialogs>();
    dialogs->file = QString::fromStdString(source.string());
    dialogs->folder = QString::fromStdString(out.string());
    QWidget root;
    ui::MainApp app(root, dialogs);
    root.show();
    app.select_file();
    app.select_folder();
    QApplication::processEvents();

    figures f;
    QObject::connect(root.findChild<QProgressBar*>("progress"), &QProgressBar::valueChanged,
                     [&f](int) { ++f.progress_updates; });

    // Event-loop iterations: a zero-interval timer fires once per iteration.
    clock::time_point last_tick = clock::now();
    clock::duration longest_gap{};
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = clock::now();
        longest_gap = std::max(longest_gap, now - last_tick);
        last_tick = now;
    });

    // No-ops posted from another thread every 2 ms; each records how long it waited.
    std::vector<double> waits;
    std::atomic<bool> probing{true};
    std::thread prober([&] {
        while (probing.load()) {
            const auto posted = clock::now();
            ui::post_to_ui(&app, [&waits, posted] { waits.push_back(ms(clock::now() - posted)); });
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    const int boxes_before = dialogs->boxes;
    const auto start = clock::now();
    last_tick = start;
    tick.start();
    std::unique_ptr<unmerged_receiver> unmerged;
    std::atomic<bool> is_running{true};
    // A plain event loop, as the program runs, until the run's box appears.
    QEventLoop loop;
    dialogs->on_box = [&loop] { loop.quit(); };
    if (how == mode::idle) {
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
    } else if (how == mode::merged) {
        app.start_task();
    } else {
        unmerged = std::make_unique<unmerged_receiver>(app);
        std::thread([&is_running, &source, &out, r = unmerged.get()] {
            engine::run_process({.source = source,
                                 .style_names = {"Heading 1"},
                                 .output_folder = [&out] { return out; },
                                 .is_running = is_running,
                                 .receiver = *r});
        }).detach();
    }
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    if (how != mode::idle && dialogs->boxes == boxes_before) std::printf("  no end after 10 min\n");
    f.run_ms = ms(clock::now() - start);
    tick.stop();
    probing = false;
    prober.join();
    QApplication::processEvents();

    f.longest_loop_gap_ms = ms(longest_gap);
    std::sort(waits.begin(), waits.end());
    f.noops = waits.size();
    if (!waits.empty()) {
        f.median_noop_ms = waits[waits.size() / 2];
        f.p99_noop_ms = waits[std::min(waits.size() - 1, waits.size() * 99 / 100)];
        f.longest_noop_ms = waits.back();
    }
    if (how != mode::idle) std::printf("  box: %s\n", dialogs->last_message.toStdString().c_str());
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    const int elements = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int parts = 4;
    // Integer division drops the remainder: 50000 gives 12500 per part, while 10 gives 2 per part
    // and 8 in all, the number printed below.
    const int per_part = elements / parts;

    test::temp_dir dir;
    std::string body;
    for (int p = 1; p <= parts; ++p) {
        body += test::para("Chapter " + std::to_string(p), "Heading1");
        // Starts at 1 because the heading is already one of the part's elements.
        for (int i = 1; i < per_part; ++i) body += test::para("Text " + std::to_string(i));
    }
    test::write_docx(dir / "source.docx", body, {{"Normal", "Normal"}, {"Heading1", "heading 1"}});
    std::printf("document: %d body elements, %d parts\n", parts * per_part, parts);

    struct named_mode {
        mode how;
        const char* name;
    };
    for (const auto& [how, name] :
         {named_mode{mode::idle, "no run (500 ms idle)"},
          named_mode{mode::merged, "run, window's receiver (merged updates)"},
          named_mode{mode::unmerged, "run, one task per notice"}}) {
        // Each mode writes to a folder named after its number, 0, 1 or 2, so no run finds the
        // files of an earlier one.
        const auto out = dir / std::to_string(static_cast<int>(how));
        std::filesystem::create_directory(out);
        std::printf("%s:\n", name);
        const figures f = measure(how, dir / "source.docx", out);
        std::printf(
            "  %.0f ms, %d progress updates shown, longest event-loop gap %.1f ms,\n"
            "  posted no-op wait over %zu probes: median %.2f ms, p99 %.2f ms, longest %.1f ms\n",
            f.run_ms, f.progress_updates, f.longest_loop_gap_ms, f.noops, f.median_noop_ms,
            f.p99_noop_ms, f.longest_noop_ms);
    }
    return 0;
}
