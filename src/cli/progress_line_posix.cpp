#include <sys/ioctl.h>

#include "cli/progress_line.h"

namespace quirelane::cli {

int terminal_columns(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace quirelane::cli
