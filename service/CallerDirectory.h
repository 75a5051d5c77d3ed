#pragma once
// Who is calling: the uid of each connection that calls the service, as the
// bus itself reports it (GetConnectionUnixUser of the sender's unique name),
// never as an argument says. A connection's uid is asked once, without
// waiting, and kept until the bus says the connection has closed; the service
// then forgets everything it kept for that connection.

#include <sys/types.h>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "service/LimitedCalls.h"

namespace quotamin {

class CallerDirectory final : public QObject {
    Q_OBJECT

  public:
    // Given the caller's uid, or nothing when the bus could not tell it (the
    // connection has gone) or too many of its calls wait already.
    using Continuation = std::function<void(std::optional<uid_t>)>;
    using ClosedEvent = std::function<void(const QString& connection)>;

    CallerDirectory(QDBusConnection bus, ClosedEvent closed);

    void Start();
    // Runs `then` at once when the uid is known, else once the bus has answered.
    void WithUid(const QString& connection, Continuation then);

    // Calls of one connection that may wait for its uid; more are refused.
    static constexpr std::size_t kMaxWaitingCalls = 64;

  private slots:
    void OnNameOwnerChanged(const QDBusMessage& message);

  private:
    void Answered(const QString& connection, const QDBusMessage& reply);

    QDBusConnection m_bus;
    ClosedEvent m_closed;
    std::map<QString, uid_t> m_known;
    std::map<QString, std::vector<Continuation>> m_waiting;
    // A quarter of the bus's 128 unanswered calls per connection: callers
    // are looked up a few at a time however many call at once.
    static constexpr std::size_t kMaxUnansweredCalls = 32;
    LimitedCalls m_calls;
};

}  // namespace quotamin
