/*
 * Tracks logind sessions of class "user" and counts them per uid, raising a user's first and last
 * session through the two callbacks. Session paths come from ListSessions replies and SessionNew
 * signals. Inspect asks for Class and User at once, each reply fills the session's entry in
 * m_pending, and Inspected moves the session into m_sessions once both have arrived. Generation
 * numbers let replies for a session that was removed, or inspected again, be dropped. Every call
 * to logind, TerminateUser and PowerOff included, goes through m_calls, so at most 32 are
 * unanswered at a time.
 */
#include "service/Logind.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <iostream>
#include <set>

namespace quotamin {

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The property's value out of a Get reply; an invalid QVariant when the reply
// is an error or not one variant.
QVariant PropertyValue(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        reply.arguments().at(0).metaType() != QMetaType::fromType<QDBusVariant>()) {
        return {};
    }
    // Get returns its value wrapped in a variant (signature v); this unwraps it, so that Class
    // arrives as a QString.
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

// The uid out of a session's User property, (uo).
std::optional<uid_t> UserOf(const QVariant& value) {
    // A structure inside a variant arrives still marshalled as a QDBusArgument, not as a Qt type.
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) {
        return std::nullopt;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("(uo)")) {
        return std::nullopt;
    }
    uint uid = 0;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> uid >> path;
    argument.endStructure();
    // The object path is read only to move past it; only the uid is returned.
    return static_cast<uid_t>(uid);
}

// The session's object path out of SessionNew or SessionRemoved, (so).
std::optional<QString> SessionPath(const QDBusMessage& message) {
    // Both signals carry the session id and then its path; the path, not the id, is the key of
    // m_pending and m_sessions.
    if (message.signature() != QLatin1String("so")) {
        return std::nullopt;
    }
    return message.arguments().at(1).value<QDBusObjectPath>().path();
}

}  // namespace

Logind::Logind(QDBusConnection bus, UserEvent firstSession, UserEvent lastSession)
    : m_bus(std::move(bus)),
      m_firstSession(std::move(firstSession)),
      m_lastSession(std::move(lastSession)),
      m_watcher(kLogind, m_bus, QDBusServiceWatcher::WatchForRegistration),
      m_calls(m_bus, kMaxUnansweredCalls) {}

void Logind::Start() {
    m_bus.connect(kLogind, kManagerPath, kManager, QStringLiteral("SessionNew"), this,
                  SLOT(OnSessionNew(QDBusMessage)));
    m_bus.connect(kLogind, kManagerPath, kManager, QStringLiteral("SessionRemoved"), this,
                  SLOT(OnSessionRemoved(QDBusMessage)));
    QObject::connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this,
                     [this] { ListSessions(); });
    ListSessions();
}

void Logind::ListSessions() {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kLogind, kManagerPath, kManager, "ListSessions");
    m_calls.Call(call, [this](const QDBusMessage& reply) { SessionsListed(reply); });
}

void Logind::SessionsListed(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        reply.arguments().at(0).metaType() != QMetaType::fromType<QDBusArgument>()) {
        std::cerr << "quotamind: logind's ListSessions failed: "
                  << reply.errorMessage().toStdString() << std::endl;
        return;
    }
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    // Any other shape is dropped without a message and leaves the known sessions as they are.
    if (list.currentSignature() != QLatin1String("a(susso)")) {
        return;
    }
    // Only the path of each (id, uid, user name, seat, path) entry is kept; the uid is taken later
    // from the User property.
    std::set<QString> listed;
    list.beginArray();
    while (!list.atEnd()) {
        QString id;
        uint uid = 0;
        QString name;
        QString seat;
        QDBusObjectPath path;
        list.beginStructure();
        list >> id >> uid >> name >> seat >> path;
        list.endStructure();
        listed.insert(path.path());
    }
    list.endArray();
    // Sessions that ended while logind was away are gone; the others are
    // asked about unless already known.
    std::vector<QString> gone;
    // Paths are gathered first and removed afterwards, because Remove erases from m_sessions and
    // would invalidate this loop's iterator.
    for (const auto& [path, uid] : m_sessions) {
        if (listed.count(path) == 0) {
            gone.push_back(path);
        }
    }
    for (const QString& path : gone) {
        Remove(path);
    }
    for (const QString& path : listed) {
        // A path that is already counted or already being inspected is not asked about again, so a
        // listing that overlaps SessionNew sends no second pair of Gets.
        if (m_sessions.count(path) == 0 && m_pending.count(path) == 0) {
            Inspect(path);
        }
    }
}

void Logind::OnSessionNew(const QDBusMessage& message) {
    // A SessionNew for a path still pending does call Inspect again, which gives it a new
    // generation and so discards the earlier replies.
    if (const std::optional<QString> path = SessionPath(message);
        path && m_sessions.count(*path) == 0) {
        Inspect(*path);
    }
}

void Logind::OnSessionRemoved(const QDBusMessage& message) {
    if (const std::optional<QString> path = SessionPath(message)) {
        // Remove also drops a pending inspection, so a session that ends before both replies have
        // come is never counted.
        Remove(*path);
    }
}

void Logind::Inspect(const QString& path) {
    // For example, if a path is inspected as generation 4 and then again as 5, the replies tagged
    // 4 find 5 stored and return.
    const std::uint64_t generation = ++m_generation;
    m_pending[path] = Pending{generation, std::nullopt, std::nullopt};
    // Both Gets go out without waiting. Their replies may come in either order, and each one calls
    // Inspected, which acts only once both fields are set.
    for (const char* property : {"Class", "User"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kLogind, path, kProperties, "Get");
        call << kSession << QString::fromLatin1(property);
        // Only these two literal names are looped over, so the first letter tells Class from User.
        const bool isClass = property[0] == 'C';
        m_calls.Call(call, [this, path, generation, isClass](const QDBusMessage& reply) {
            const auto found = m_pending.find(path);
            if (found == m_pending.end() || found->second.generation != generation) {
                return;  // removed, or asked about again since
            }
            const QVariant value = PropertyValue(reply);
            if (isClass) {
                // A Class that is not a string becomes an empty string. That still fills the
                // field, but it never equals "user", so the session is not counted.
                found->second.sessionClass = value.metaType() == QMetaType::fromType<QString>()
                                                 ? value.toString()
                                                 : QString();
            } else {
                // A user that cannot be read counts as root: never rationed.
                found->second.uid = UserOf(value).value_or(0);
            }
            Inspected(path, generation);
        });
    }
}

void Logind::Inspected(const QString& path, std::uint64_t generation) {
    const auto found = m_pending.find(path);
    // Returns while either reply is missing, so only the second reply to arrive gets past this
    // check.
    if (found == m_pending.end() || found->second.generation != generation ||
        !found->second.sessionClass || !found->second.uid) {
        return;
    }
    const bool counts = *found->second.sessionClass == QLatin1String("user");
    const uid_t uid = *found->second.uid;
    // The pending entry is erased before Add, so a path is never in both maps.
    m_pending.erase(found);
    if (counts) {
        Add(path, uid);
    }
}

void Logind::Add(const QString& path, uid_t uid) {
    // emplace fails for a path already counted, so a session seen twice neither counts twice nor
    // raises firstSession again.
    if (!m_sessions.emplace(path, uid).second) {
        return;
    }
    // The counter starts at 0 on first use; its step to 1 is what raises firstSession.
    if (++m_sessionsOfUser[uid] == 1) {
        m_firstSession(uid);
    }
}

void Logind::Remove(const QString& path) {
    m_pending.erase(path);
    const auto found = m_sessions.find(path);
    if (found == m_sessions.end()) {
        return;
    }
    const uid_t uid = found->second;
    m_sessions.erase(found);
    const auto count = m_sessionsOfUser.find(uid);
    // The user's counter reaching zero erases it, so HasSessions turns false before lastSession
    // runs.
    if (count != m_sessionsOfUser.end() && --count->second <= 0) {
        m_sessionsOfUser.erase(count);
        m_lastSession(uid);
    }
}

void Logind::TerminateUser(uid_t uid) {
    Call(QStringLiteral("TerminateUser"), {QVariant::fromValue(static_cast<uint>(uid))});
}

void Logind::PowerOff() {
    // Without interactive authorisation: the service is root and nobody is
    // there to be asked.
    Call(QStringLiteral("PowerOff"), {QVariant(false)});
}

void Logind::Call(const QString& method, const QList<QVariant>& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kManagerPath, kManager, method);
    call.setArguments(arguments);
    // Replies matter only as errors, which are logged. The method name is captured by value
    // because the reply comes after this function has returned.
    m_calls.Call(call, [method](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ErrorMessage) {
            std::cerr << "quotamind: logind's " << method.toStdString()
                      << " failed: " << reply.errorMessage().toStdString() << std::endl;
        }
    });
}

}  // namespace quotamin
