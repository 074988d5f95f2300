// Windows: Ctrl-C, Ctrl-Break and the console window closing (or the user logging off, the
// system shutting down) reach the process as console control events, on a thread of their own.
// Each stops a run as SIGINT does elsewhere; a second one ends the process at once with 130.
// When the console closes, Windows ends the process as soon as the handler returns, so the
// handler waits for the run to wind down first (a few seconds at most).

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "cli/stop_signals.h"
#include "document/package/temporary_names.h"

namespace quirelane::cli {
namespace {

std::atomic<std::atomic<bool>*> running_flag{nullptr};
std::atomic<int> first_signal{0};
std::atomic<bool> handler_on{false};

// Windows gives a closing console about five seconds before it ends the process.
constexpr DWORD close_wait_ms = 4000;

BOOL WINAPI on_console_event(DWORD event) {
    if (!handler_on.load()) return FALSE;
    int none = 0;
    if (first_signal.compare_exchange_strong(none, SIGINT)) {
        if (std::atomic<bool>* flag = running_flag.load()) flag->store(false);
        const bool ends_process =
            event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
        if (ends_process) {
            for (DWORD waited = 0; handler_on.load() && waited < close_wait_ms; waited += 20) {
                ::Sleep(20);
            }
            document::temporary_names::remove_all();
        }
        return TRUE;
    }
    // Asked again while winding down: leave now, leaving no temporary file behind.
    document::temporary_names::remove_all();
    std::_Exit(128 + SIGINT);
}

}  // namespace

stop_signals::stop_signals(std::atomic<bool>& is_running) {
    first_signal.store(0);
    running_flag.store(&is_running);
    handler_on.store(true);
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

stop_signals::~stop_signals() {
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
    handler_on.store(false);
    running_flag.store(nullptr);
}

int stop_signals::received() const { return first_signal.load(); }

}  // namespace quirelane::cli
