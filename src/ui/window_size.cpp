#include "ui/window_size.h"

#include <algorithm>

namespace quirelane::ui {

QSize size_within(QSize wanted, QSize available, QSize frame) {
    if (!available.isValid() || available.isEmpty()) return wanted;
    return {std::max(1, std::min(wanted.width(), available.width() - frame.width())),
            std::max(1, std::min(wanted.height(), available.height() - frame.height()))};
}

}  // namespace quirelane::ui
