#include "platform/qt/DesktopNotificationsQt.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>
#include <utility>

namespace quotamin {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

// The action a server invokes when the notice itself is clicked.
constexpr const char* kDefaultAction = "default";

QDBusMessage CallOf(const char* method) {
    return QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                          QLatin1String(kInterface), QLatin1String(method));
}

}  // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, std::function<void()> activated)
    : m_bus(std::move(bus)), m_activated(std::move(activated)) {
    // Given the service's name, Qt delivers only what its owner sends: another
    // client of the bus cannot pose as the server.
    m_bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                  QStringLiteral("ActionInvoked"), this, SLOT(OnActionInvoked(uint, QString)));
    m_bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                  QStringLiteral("NotificationClosed"), this, SLOT(OnClosed(uint, uint)));
}

void DesktopNotifications::Show(const Notice& notice) {
    if (m_pending) {
        m_next = notice;
        m_closeNext = false;
        return;
    }
    Send(notice);
}

void DesktopNotifications::Close() {
    if (m_pending) {
        m_next.reset();
        m_closeNext = true;
        return;
    }
    SendClose();
}

bool DesktopNotifications::Shown() const {
    if (m_pending) {
        return !m_closeNext;
    }
    return m_id != 0;
}

void DesktopNotifications::Send(const Notice& notice) {
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(static_cast<uchar>(notice.urgency)));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quotamin"));
    // Kept in the server's history like any other notice.
    hints.insert(QStringLiteral("transient"), false);
    if (notice.resident) {
        hints.insert(QStringLiteral("resident"), true);
    }
    // A critical notice stays until the user has seen it: the servers that
    // time notices out would otherwise take a warning away unread. Others
    // last as long as the desktop's own setting says.
    const int expireTimeout = notice.urgency == Urgency::Critical ? 0 : -1;
    QDBusMessage call = CallOf("Notify");
    call.setArguments({QStringLiteral("Quotamin"), m_id, QStringLiteral("quotamin"), notice.summary,
                       notice.body,
                       QStringList{QLatin1String(kDefaultAction), QStringLiteral("Show Quotamin")},
                       hints, expireTimeout});
    m_pending = m_bus.callWithCallback(call, this, SLOT(OnNotified(QDBusMessage)),
                                       SLOT(OnNotifyFailed(QDBusError)));
}

void DesktopNotifications::SendClose() {
    if (m_id == 0) {
        return;
    }
    QDBusMessage call = CallOf("CloseNotification");
    call.setArguments({m_id});
    // Nothing to wait for: the notice counts as gone from here on, and the
    // server's NotificationClosed, if any, finds no id of ours.
    m_bus.send(call);
    m_id = 0;
}

void DesktopNotifications::OnNotified(const QDBusMessage& reply) {
    m_pending = false;
    const QList<QVariant> values = reply.arguments();
    m_id = values.size() == 1 ? values.at(0).toUInt() : 0;
    if (std::optional<Notice> next = std::exchange(m_next, std::nullopt)) {
        Send(*next);
    } else if (std::exchange(m_closeNext, false)) {
        SendClose();
    }
}

void DesktopNotifications::OnNotifyFailed(const QDBusError&) {
    // No server, or one that refused: the window still shows the warning,
    // and the next notice is sent as a new one.
    m_pending = false;
    m_id = 0;
    m_closeNext = false;
    if (std::optional<Notice> next = std::exchange(m_next, std::nullopt)) {
        Send(*next);
    }
}

void DesktopNotifications::OnActionInvoked(uint id, const QString& action) {
    if (id != 0 && id == m_id && action == QLatin1String(kDefaultAction) && m_activated) {
        m_activated();
    }
}

void DesktopNotifications::OnClosed(uint id, uint) {
    // While a replacement is on its way, its reply says which notice is up.
    if (id != 0 && id == m_id && !m_pending) {
        m_id = 0;
    }
}

}  // namespace quotamin
