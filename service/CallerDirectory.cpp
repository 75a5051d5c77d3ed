/*
 * Maps each connection's unique bus name to the uid the bus reports for it. WithUid answers from
 * m_known at once; otherwise it queues the continuation in m_waiting, and only the first waiter
 * sends GetConnectionUnixUser through m_calls. Answered stores the uid and runs every queued
 * continuation with it. Start must be called for NameOwnerChanged to reach OnNameOwnerChanged,
 * which drops a closed connection's uid and reports it through m_closed.
 */
#include "service/CallerDirectory.h"

#include <QtDBus/QDBusMessage>

namespace quotamin {

namespace {

const QString kBus = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

}  // namespace

CallerDirectory::CallerDirectory(QDBusConnection bus, ClosedEvent closed)
    : m_bus(std::move(bus)), m_closed(std::move(closed)), m_calls(m_bus, kMaxUnansweredCalls) {}

void CallerDirectory::Start() {
    m_bus.connect(kBus, kBusPath, kBus, QStringLiteral("NameOwnerChanged"), this,
                  SLOT(OnNameOwnerChanged(QDBusMessage)));
}

void CallerDirectory::WithUid(const QString& connection, Continuation then) {
    const auto known = m_known.find(connection);
    if (known != m_known.end()) {
        then(known->second);
        return;
    }
    // operator[] creates the entry on first use, so an empty vector here means no lookup is under
    // way for this connection.
    std::vector<Continuation>& waiting = m_waiting[connection];
    // The 65th waiting call is answered with nothing at once; the calls queued before it still get
    // the real answer.
    if (waiting.size() >= kMaxWaitingCalls) {
        then(std::nullopt);
        return;
    }
    waiting.push_back(std::move(then));
    if (waiting.size() > 1) {
        return;  // asked already
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kBus, kBusPath, kBus, "GetConnectionUnixUser");
    call << connection;
    m_calls.Call(call,
                 [this, connection](const QDBusMessage& reply) { Answered(connection, reply); });
}

void CallerDirectory::Answered(const QString& connection, const QDBusMessage& reply) {
    // A reply that is an error, or not exactly one uint, leaves uid empty and stores nothing, so
    // the next WithUid for this connection asks the bus again.
    std::optional<uid_t> uid;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
        reply.arguments().at(0).metaType() == QMetaType::fromType<uint>()) {
        uid = static_cast<uid_t>(reply.arguments().at(0).toUInt());
        // Unique names are never given twice, so the answer holds until the
        // bus says the connection has closed (which comes after this answer).
        m_known[connection] = *uid;
    }
    const auto waiting = m_waiting.find(connection);
    if (waiting == m_waiting.end()) {
        return;
    }
    // The list is moved out and erased before any continuation runs, so a continuation that calls
    // WithUid for this connection starts a fresh list instead of changing the one being walked.
    const std::vector<Continuation> continuations = std::move(waiting->second);
    m_waiting.erase(waiting);
    for (const Continuation& then : continuations) {
        then(uid);
    }
}

void CallerDirectory::OnNameOwnerChanged(const QDBusMessage& message) {
    if (message.signature() != QLatin1String("sss")) {
        return;
    }
    const QString name = message.arguments().at(0).toString();
    // Only unique names (starting with ':') whose new owner, the third argument, is empty are
    // handled; a change of owner of a well-known name is ignored.
    if (!name.startsWith(QLatin1Char(':')) || !message.arguments().at(2).toString().isEmpty()) {
        return;
    }
    // m_closed fires only for connections whose uid was recorded.
    const bool known = m_known.erase(name) != 0;
    if (known) {
        m_closed(name);
    }
}

}  // namespace quotamin
