#pragma once
// The desktop's StatusNotifierWatcher (org.kde.StatusNotifierWatcher) as the
// program follows it: whenever one comes onto the session bus, or another
// process takes its name over (a panel restarted), the program's item is
// registered with it and it is asked whether a host, the panel that draws the
// items, is there; its signals tell when hosts come and go. Nothing waits for
// its answers: a watcher that never answers leaves the question open.

#include "platform/WindowsHeaderOrder.h"

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusServiceWatcher>
#include <functional>
#include <memory>
#include <vector>

namespace quotamin {

class StatusNotifierWatcher final : public QObject {
    Q_OBJECT
  public:
    enum class Hosts { Unknown, None, Present };

    // Registers the item that `bus` exports at /StatusNotifierItem; tells
    // `changed` whenever the answer to "is there a host?" changes.
    StatusNotifierWatcher(QDBusConnection bus, std::function<void(Hosts)> changed);
    ~StatusNotifierWatcher() override;
    StatusNotifierWatcher(const StatusNotifierWatcher&) = delete;
    StatusNotifierWatcher& operator=(const StatusNotifierWatcher&) = delete;

    Hosts State() const { return m_hosts; }

  private slots:
    void OwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void OwnerFound(const QDBusMessage& reply);
    void OwnerNotFound(const QDBusError& error, const QDBusMessage& call);
    void HostRegistered(const QDBusMessage& signal);
    void HostUnregistered(const QDBusMessage& signal);

  private:
    // A watcher owns the name now, or none does (`owner` empty).
    void Follow(const QString& owner);
    void AskHosts();
    // The answer of the watcher that was `askedOf` whether a host is there.
    void Answered(const QString& askedOf, const QDBusMessage& reply);
    void Set(Hosts hosts);

    QDBusConnection m_bus;
    std::function<void(Hosts)> m_changed;
    QDBusServiceWatcher m_names;
    // The unique name of the watcher the answers must come from.
    QString m_owner;
    Hosts m_hosts = Hosts::Unknown;
    // The questions not answered yet, each tied to the watcher it was asked of.
    std::vector<std::unique_ptr<QDBusPendingCallWatcher>> m_questions;
};

}  // namespace quotamin
