#include "service/LimitedCalls.h"

#include <QtDBus/QDBusPendingCallWatcher>

namespace quotamin {

LimitedCalls::LimitedCalls(QDBusConnection bus, std::size_t maxUnanswered)
    : m_bus(std::move(bus)), m_maxUnanswered(maxUnanswered) {}

void LimitedCalls::Call(const QDBusMessage& call, Done done) {
    m_waiting.emplace_back(call, std::move(done));
    StartNext();
}

void LimitedCalls::StartNext() {
    while (m_unanswered < m_maxUnanswered && !m_waiting.empty()) {
        auto [call, done] = std::move(m_waiting.front());
        m_waiting.pop_front();
        ++m_unanswered;
        // The watcher belongs to this object (its Qt parent) and goes with the
        // loop's next turn once its answer is handled.
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                         [this, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                             finished->deleteLater();
                             --m_unanswered;
                             done(finished->reply());
                             StartNext();
                         });
    }
}

}  // namespace quotamin
