#pragma once
// Calls made without waiting, at most a few at a time. The bus refuses a
// connection more than a fixed number of unanswered calls (128 on a system
// bus by default), so a burst (every session of the machine asked about at
// once, every desktop calling at once after a restart) must queue here, not
// fail there.

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

namespace quotamin {

class LimitedCalls final : public QObject {
    Q_OBJECT

  public:
    // The reply, or the error the call ended with.
    using Done = std::function<void(const QDBusMessage& reply)>;

    LimitedCalls(QDBusConnection bus, std::size_t maxUnanswered);

    // Makes the call now, or once fewer calls are unanswered; `done` runs on
    // the loop when its answer comes.
    void Call(const QDBusMessage& call, Done done);

  private:
    void StartNext();

    QDBusConnection m_bus;
    std::size_t m_maxUnanswered;
    std::size_t m_unanswered = 0;
    std::deque<std::pair<QDBusMessage, Done>> m_waiting;
};

}  // namespace quotamin
