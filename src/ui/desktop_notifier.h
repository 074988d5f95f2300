#pragma once

#include <QString>

namespace quirelane::ui {

// Tells the user of something that ended while they were elsewhere, without taking the focus.
class notifier {
  public:
    virtual ~notifier() = default;
    virtual void notify(const QString& summary, const QString& body) = 0;
};

// The desktop's notification service (org.freedesktop.Notifications on the session bus, through
// Qt's D-Bus module); where there is no such service, or no bus, nothing is shown.
class desktop_notifier final : public notifier {
  public:
    void notify(const QString& summary, const QString& body) override;
};

}  // namespace quirelane::ui
