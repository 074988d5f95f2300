// Holds Wine's desktop open for a whole test run. Wine starts the process that keeps its desktop
// (explorer.exe) when a program first makes a window, even the message-only window Qt's event
// loop keeps, and ends it a second after the last such program ends. Under a heavy load a new one
// may not start in time: the program then gets no window, and with it no timers. Started before
// the tests, this program keeps the one desktop up until Wine's server is told to end.
#include <windows.h>

#include <cstdio>

int main() {
    HWND window = ::CreateWindowExW(0, L"Message", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "desktop_holder: Wine made no window (error %lu)\n", ::GetLastError());
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
    return 0;
}
