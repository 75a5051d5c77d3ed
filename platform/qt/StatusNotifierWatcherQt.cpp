#include "platform/qt/StatusNotifierWatcherQt.h"

#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusVariant>

namespace quotamin {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
// Long enough for a busy desktop's watcher; a watcher slower than that is
// asked again when it next changes hands.
constexpr int kPatienceMs = 5000;

QDBusMessage WatcherCall(const char* interface, const char* method) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kWatcher), QString::fromLatin1(kWatcherPath),
        QString::fromLatin1(interface), QString::fromLatin1(method));
    // The desktop starts its own watcher; the program never has one started.
    call.setAutoStartService(false);
    return call;
}

}  // namespace

StatusNotifierWatcher::StatusNotifierWatcher(QDBusConnection bus,
                                             std::function<void(Hosts)> changed)
    : m_bus(std::move(bus)),
      m_changed(std::move(changed)),
      m_names(QString::fromLatin1(kWatcher), m_bus, QDBusServiceWatcher::WatchForOwnerChange) {
    if (!m_bus.isConnected()) {
        m_hosts = Hosts::None;
        return;
    }
    connect(&m_names, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &StatusNotifierWatcher::OwnerChanged);
    const QString watcher = QString::fromLatin1(kWatcher);
    const QString path = QString::fromLatin1(kWatcherPath);
    m_bus.connect(watcher, path, watcher, QStringLiteral("StatusNotifierHostRegistered"), this,
                  SLOT(HostRegistered(QDBusMessage)));
    m_bus.connect(watcher, path, watcher, QStringLiteral("StatusNotifierHostUnregistered"), this,
                  SLOT(HostUnregistered(QDBusMessage)));
    QDBusMessage owner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    owner << watcher;
    m_bus.callWithCallback(owner, this, SLOT(OwnerFound(QDBusMessage)),
                           SLOT(OwnerNotFound(QDBusError, QDBusMessage)), kPatienceMs);
}

StatusNotifierWatcher::~StatusNotifierWatcher() {
    if (m_bus.isConnected()) {
        const QString watcher = QString::fromLatin1(kWatcher);
        const QString path = QString::fromLatin1(kWatcherPath);
        m_bus.disconnect(watcher, path, watcher, QStringLiteral("StatusNotifierHostRegistered"),
                         this, SLOT(HostRegistered(QDBusMessage)));
        m_bus.disconnect(watcher, path, watcher, QStringLiteral("StatusNotifierHostUnregistered"),
                         this, SLOT(HostUnregistered(QDBusMessage)));
    }
}

void StatusNotifierWatcher::OwnerChanged(const QString&, const QString&, const QString& newOwner) {
    Follow(newOwner);
}

void StatusNotifierWatcher::OwnerFound(const QDBusMessage& reply) {
    // The name may have changed hands while the bus answered: the signal told of it then.
    if (m_owner.isEmpty() && m_hosts == Hosts::Unknown && reply.signature() == QLatin1String("s")) {
        Follow(reply.arguments().value(0).toString());
    }
}

void StatusNotifierWatcher::OwnerNotFound(const QDBusError&, const QDBusMessage&) {
    if (m_owner.isEmpty()) {
        Set(Hosts::None);
    }
}

void StatusNotifierWatcher::Follow(const QString& owner) {
    if (owner == m_owner && !owner.isEmpty()) {
        return;
    }
    m_owner = owner;
    if (owner.isEmpty()) {
        Set(Hosts::None);
        return;
    }
    // The item is known by the connection's unique name, at /StatusNotifierItem.
    QDBusMessage registration = WatcherCall(kWatcher, "RegisterStatusNotifierItem");
    registration << m_bus.baseService();
    m_bus.asyncCall(registration, kPatienceMs);
    Set(Hosts::Unknown);
    AskHosts();
}

void StatusNotifierWatcher::AskHosts() {
    QDBusMessage question = WatcherCall("org.freedesktop.DBus.Properties", "Get");
    question << QString::fromLatin1(kWatcher) << QStringLiteral("IsStatusNotifierHostRegistered");
    m_bus.callWithCallback(question, this, SLOT(HostsAnswered(QDBusMessage)),
                           SLOT(HostsNotAnswered(QDBusError, QDBusMessage)), kPatienceMs);
}

void StatusNotifierWatcher::HostsAnswered(const QDBusMessage& reply) {
    if (reply.service() != m_owner) {
        return;  // from a watcher that has gone since
    }
    const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
    Set(value.typeId() == QMetaType::Bool && value.toBool() ? Hosts::Present : Hosts::None);
}

void StatusNotifierWatcher::HostsNotAnswered(const QDBusError& error, const QDBusMessage&) {
    if (m_owner.isEmpty()) {
        return;
    }
    // A watcher that is too slow to answer may yet have a host: the question
    // stays open rather than guess. One that answers with an error has none.
    if (error.type() != QDBusError::NoReply && error.type() != QDBusError::Timeout) {
        Set(Hosts::None);
    }
}

void StatusNotifierWatcher::HostRegistered(const QDBusMessage& signal) {
    if (!m_owner.isEmpty() && signal.service() == m_owner) {
        Set(Hosts::Present);
    }
}

void StatusNotifierWatcher::HostUnregistered(const QDBusMessage& signal) {
    // Another host may still be there.
    if (!m_owner.isEmpty() && signal.service() == m_owner) {
        AskHosts();
    }
}

void StatusNotifierWatcher::Set(Hosts hosts) {
    if (hosts != m_hosts) {
        m_hosts = hosts;
        m_changed(hosts);
    }
}

}  // namespace quotamin
