// Windows: the width of the console window (not of its buffer, which is often far wider).

#include <io.h>
#include <windows.h>

#include "cli/progress_line.h"

namespace quirelane::cli {

int terminal_columns(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(handle, &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace quirelane::cli
