// Stopping a run from another thread, as the window's Stop button and the command line's Ctrl-C
// do: the flag is cleared on one thread and read by the run on its worker thread. Built and run
// under ThreadSanitizer by `make test-sanitize`.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/split_run.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

using test::file_names;
using test::para;
using test::temp_dir;

// A body of `chapters` chapters of two paragraphs each, cut at Heading1.
void write_chapters(const std::filesystem::path& path, int chapters) {
    std::string body;
    for (int i = 0; i < chapters; ++i) {
        body +=
            para("Chapter " + std::to_string(i), "Heading1") + para("text " + std::to_string(i));
    }
    test::write_docx(path, body, {{"Normal", "Normal"}, {"Heading1", "heading 1"}});
}

// Holds the worker at its `pause_at`-th progress notice until the other thread says go on.
class pausing_receiver : public run_receiver {
  public:
    explicit pausing_receiver(int pause_at) : pause_at_(pause_at) {}

    void progress(int) override {
        std::unique_lock lock(mutex_);
        if (++notices_ != pause_at_) return;
        paused_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return resumed_; });
    }
    void finished(int count) override {
        std::lock_guard lock(mutex_);
        finished_ = count;
    }
    void failed(const std::string& description) override {
        std::lock_guard lock(mutex_);
        failure_ = description;
    }

    void wait_until_paused() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return paused_; });
    }
    void resume() {
        std::lock_guard lock(mutex_);
        resumed_ = true;
        changed_.notify_all();
    }
    int notices() {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    std::optional<int> finished() {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    std::optional<std::string> failure() {
        std::lock_guard lock(mutex_);
        return failure_;
    }

  private:
    const int pause_at_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int notices_ = 0;
    bool paused_ = false;
    bool resumed_ = false;
    std::optional<int> finished_;
    std::optional<std::string> failure_;
};

// Stopped at the notice of its fifth element (the third chapter's heading), which comes once the
// two chapters before it have their names: no notice for any later element, and of the parts
// saved while the notice waited only those that took their names before the stop stay, whole,
// and are the ones reported.
TEST(stop_thread, flag_cleared_on_another_thread_stops_the_run_before_the_next_element) {
    temp_dir dir;
    write_chapters(dir / "source.docx", 20);
    std::filesystem::create_directory(dir / "out");
    std::atomic<bool> is_running{true};
    pausing_receiver receiver(5);

    std::thread worker([&] {
        run_process(
            test::run_request(dir / "source.docx", "Heading 1", dir / "out", is_running, receiver));
    });
    receiver.wait_until_paused();
    is_running.store(false);
    receiver.resume();
    worker.join();

    EXPECT_FALSE(receiver.failure().has_value()) << *receiver.failure();
    EXPECT_EQ(receiver.notices(), 5);
    const std::vector<std::string> parts = file_names(dir / "out");
    ASSERT_TRUE(receiver.finished().has_value());
    EXPECT_GE(receiver.finished(), 2);
    EXPECT_EQ(static_cast<std::size_t>(*receiver.finished()), parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].substr(0, 3), (i < 9 ? "0" : "") + std::to_string(i + 1) + "_");
        EXPECT_TRUE(test::is_whole_package(dir / "out" / parts[i])) << parts[i];
    }
}

// The same without any hand-over: the flag is cleared whenever the other thread gets to it,
// while that thread also chooses the output folder again, as the window may during a run. The
// run either ends early or not, and says so once.
TEST(stop_thread, flag_cleared_at_any_moment) {
    temp_dir dir;
    write_chapters(dir / "source.docx", 50);
    std::filesystem::create_directory(dir / "out");
    std::atomic<bool> is_running{true};
    std::mutex folder_mutex;
    std::filesystem::path folder = dir / "out";
    test::recording_receiver receiver;

    std::thread worker([&] {
        run_process({.source = dir / "source.docx",
                     .style_names = {"Heading 1"},
                     .output_folder =
                         [&] {
                             const std::lock_guard lock(folder_mutex);
                             return folder;
                         },
                     .is_running = is_running,
                     .receiver = receiver});
    });
    std::thread window([&] {
        {
            const std::lock_guard lock(folder_mutex);
            folder = dir / "out";
        }
        is_running.store(false);
    });
    window.join();
    worker.join();

    EXPECT_FALSE(receiver.failure.has_value()) << *receiver.failure;
    ASSERT_TRUE(receiver.finished_count.has_value());
    EXPECT_LE(*receiver.finished_count, 50);
    EXPECT_EQ(file_names(dir / "out").size(), static_cast<std::size_t>(*receiver.finished_count));
}

}  // namespace
}  // namespace quirelane::engine
