#pragma once
// logind as the service sees it on the system bus: which users have sessions
// of class "user" (desktop, console, remote; not greeters, lock screens or
// background sessions), and the two requests that end them. Sessions are
// learnt from ListSessions when logind appears (at start and after a restart
// of logind) and from SessionNew and SessionRemoved; each session's class and
// user are asked for without waiting. Nothing here blocks on logind.

#include <sys/types.h>

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusServiceWatcher>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "service/LimitedCalls.h"

namespace quotamin {

class Logind final : public QObject {
    Q_OBJECT

  public:
    // `firstSession`: a user's first session has appeared; `lastSession`: the
    // user's last one has gone.
    using UserEvent = std::function<void(uid_t)>;
    Logind(QDBusConnection bus, UserEvent firstSession, UserEvent lastSession);

    // Subscribes and asks for the sessions there are.
    void Start();
    bool HasSessions(uid_t uid) const { return m_sessionsOfUser.count(uid) != 0; }

    void TerminateUser(uid_t uid);
    void PowerOff();

  private slots:
    void OnSessionNew(const QDBusMessage& message);
    void OnSessionRemoved(const QDBusMessage& message);

  private:
    struct Pending {
        std::uint64_t generation = 0;
        std::optional<QString> sessionClass;
        std::optional<uid_t> uid;
    };

    void ListSessions();
    void SessionsListed(const QDBusMessage& reply);
    void Inspect(const QString& path);
    void Inspected(const QString& path, std::uint64_t generation);
    void Add(const QString& path, uid_t uid);
    void Remove(const QString& path);
    void Call(const QString& method, const QList<QVariant>& arguments);

    QDBusConnection m_bus;
    UserEvent m_firstSession;
    UserEvent m_lastSession;
    QDBusServiceWatcher m_watcher;
    // Of the bus's 128 unanswered calls a connection may have, logind gets a
    // quarter; a machine's sessions are asked about a few at a time.
    static constexpr std::size_t kMaxUnansweredCalls = 32;
    LimitedCalls m_calls;
    std::uint64_t m_generation = 0;
    // Sessions whose class and user are still being asked for.
    std::map<QString, Pending> m_pending;
    // Counted sessions: the user of each, and how many each user has.
    std::map<QString, uid_t> m_sessions;
    std::map<uid_t, int> m_sessionsOfUser;
};

}  // namespace quotamin
