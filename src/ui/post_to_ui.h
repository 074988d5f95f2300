#pragma once

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace quirelane::ui {

// Queues `task` on the thread of `context` (the window's thread) from any thread and returns at
// once. Tasks run in the order they were posted; a task whose context has been destroyed before
// it ran is dropped, never run. The caller keeps `context` alive for the duration of the call.
template <typename Task>
void post_to_ui(QObject* context, Task&& task) {
    QMetaObject::invokeMethod(context, std::forward<Task>(task), Qt::QueuedConnection);
}

}  // namespace quirelane::ui
