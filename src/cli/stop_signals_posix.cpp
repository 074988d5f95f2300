#include <unistd.h>

#include <array>
#include <csignal>

#include "cli/stop_signals.h"
#include "document/package/temporary_names.h"

namespace quirelane::cli {
namespace {

constexpr std::array<int, 4> handled = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::atomic<std::atomic<bool>*> running_flag{nullptr};
std::atomic<int> first_signal{0};
std::array<struct sigaction, handled.size()> previous{};

extern "C" void on_stop_signal(int number) {
    int none = 0;
    if (first_signal.compare_exchange_strong(none, number)) {
        if (std::atomic<bool>* flag = running_flag.load()) flag->store(false);
        return;
    }
    // Asked again while winding down: leave now, leaving no temporary file behind.
    document::temporary_names::remove_all();
    ::_exit(128 + number);
}

}  // namespace

stop_signals::stop_signals(std::atomic<bool>& is_running) {
    first_signal.store(0);
    running_flag.store(&is_running);
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handled.size(); ++i) {
        ::sigaction(handled[i], &action, &previous[i]);
    }
}

stop_signals::~stop_signals() {
    for (std::size_t i = 0; i < handled.size(); ++i) {
        ::sigaction(handled[i], &previous[i], nullptr);
    }
    running_flag.store(nullptr);
}

int stop_signals::received() const { return first_signal.load(); }

}  // namespace quirelane::cli
