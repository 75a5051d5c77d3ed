#include "platform/qt/StatusNotifierWatcherQt.h"

#include <QtCore/QTimer>
#include <QtDBus/QDBusVariant>

namespace quotamin {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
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
    auto pending =
        std::make_unique<QDBusPendingCallWatcher>(m_bus.asyncCall(question, kPatienceMs));
    QDBusPendingCallWatcher* call = pending.get();
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, call, owner = m_owner] {
        Answered(owner, call->reply());
        // The call goes once its signal is over.
        QTimer::singleShot(0, this, [this, call] {
            std::erase_if(m_questions, [call](const auto& asked) { return asked.get() == call; });
        });
    });
    m_questions.push_back(std::move(pending));
}

void StatusNotifierWatcher::Answered(const QString& askedOf, const QDBusMessage& reply) {
    if (askedOf != m_owner) {
        return;  // a watcher that has gone since
    }
    if (reply.type() == QDBusMessage::ReplyMessage) {
        const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
        Set(value.typeId() == QMetaType::Bool && value.toBool() ? Hosts::Present : Hosts::None);
        return;
    }
    // A watcher that answers with an error has no host. One that is too slow
    // to answer may yet have one: the question stays open rather than guess.
    const QDBusError::ErrorType error = QDBusError(reply).type();
    if (error != QDBusError::NoReply && error != QDBusError::Timeout) {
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
