/*
 * Routes each method call arriving from the session bus to Answer on the object's own thread, and
 * sends back the reply or error it builds unless the caller asked for none.
 */
#include "platform/qt/BusObjectQt.h"

#include <QtCore/QLatin1String>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>
#include <utility>

namespace quotamin {

BusObject::BusObject(QDBusConnection bus) : m_bus(std::move(bus)) {}

bool BusObject::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    // Signals, replies and introspection calls go back to Qt, which answers introspection from
    // introspect().
    if (message.type() != QDBusMessage::MethodCallMessage ||
        message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable")) {
        return false;
    }
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, message] { Handle(message); }, Qt::QueuedConnection);
    } else {
        Handle(message);
    }
    return true;
}

void BusObject::Handle(const QDBusMessage& message) {
    const QDBusMessage answer = Answer(message);
    if (message.isReplyRequired()) {
        m_bus.send(answer);
    }
}

}  // namespace quotamin
