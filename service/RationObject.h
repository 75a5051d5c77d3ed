#pragma once
// The service's object on the bus, /org/quotamin/Ration1 with the interface
// org.quotamin.Ration1 of session/RationBus.h. It checks each call's
// signature, learns the caller's uid from the bus, hands the call to the
// RationService and answers it; every refusal and every failure becomes an
// error reply, so that no call can end the service.

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>
#include <optional>

namespace quotamin {

class CallerDirectory;
class RationService;
struct Caller;

class RationObject final : public QDBusVirtualObject {
    Q_OBJECT

  public:
    RationObject(QDBusConnection bus, RationService& service, CallerDirectory& callers);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

  private:
    void Dispatch(const QDBusMessage& message, std::optional<uid_t> uid);
    QList<QVariant> Answer(const QDBusMessage& message, const Caller& caller);
    void Fail(const QDBusMessage& message, const QString& name, const QString& text);

    QDBusConnection m_bus;
    RationService& m_service;
    CallerDirectory& m_callers;
};

}  // namespace quotamin
