#include "ui/worker_runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace quirelane::ui {
namespace {

using namespace std::chrono_literals;

// A run is counted from its start until it returns; waiting gives up at the limit while it runs.
TEST(worker_runs, counts_runs_until_they_return) {
    std::promise<void> go_on;
    std::shared_future<void> released = go_on.get_future().share();
    std::atomic<bool> ran{false};
    const auto runs = std::make_shared<worker_runs>();
    runs->start([released, &ran] {
        released.wait();
        ran = true;
    });
    EXPECT_TRUE(runs->any_live());
    EXPECT_FALSE(runs->wait_until_done(20ms));

    go_on.set_value();
    EXPECT_TRUE(runs->wait_until_done(1min));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(runs->any_live());
}

}  // namespace
}  // namespace quirelane::ui
