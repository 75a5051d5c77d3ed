#pragma once
// An object of the program's on the session bus that answers its calls
// itself (a QDBusVirtualObject): each call is answered on the thread the
// object lives on, the window system's, whichever thread the bus delivers it
// on, since what it answers from lives there. Qt answers the introspection
// from introspect(). A derived object registers itself once it is whole, and
// unregisters before its members go.

#include "platform/WindowsHeaderOrder.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

namespace quotamin {

class BusObject : public QDBusVirtualObject {
  public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) final;

  protected:
    explicit BusObject(QDBusConnection bus);
    // The reply, or the error, for a method call.
    virtual QDBusMessage Answer(const QDBusMessage& call) = 0;

    QDBusConnection m_bus;

  private:
    void Handle(const QDBusMessage& message);
};

}  // namespace quotamin
