#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace quirelane::test {

// Once a modal dialog of type T is up, hands it to `answer`, which must close it: the way a test
// answers a dialog that a call under test opens and waits on.
template <typename T>
void when_shown(std::function<void(T*)> answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start(10);
}

}  // namespace quirelane::test
