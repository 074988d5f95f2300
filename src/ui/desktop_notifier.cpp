#include "ui/desktop_notifier.h"

#include <QStringList>
#include <QVariantMap>

#ifdef QUIRELANE_HAVE_QT_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace quirelane::ui {

void desktop_notifier::notify(const QString& summary, const QString& body) {
#ifdef QUIRELANE_HAVE_QT_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("Quirelane") << 0u << QStringLiteral("org.quirelane.Quirelane")
         << summary << body << QStringList() << QVariantMap() << -1;
    // Sent without waiting for an answer: a service that is slow or absent never holds the window.
    bus.send(call);
#else
    (void)summary;
    (void)body;
#endif
}

}  // namespace quirelane::ui
