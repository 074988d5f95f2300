#pragma once

#include <QSize>

namespace quirelane::ui {

// The size the window opens at: `wanted`, made no larger than `available` (the screen's area
// left by panels) less `frame` (what the window manager's frame adds around it).
QSize size_within(QSize wanted, QSize available, QSize frame);

}  // namespace quirelane::ui
