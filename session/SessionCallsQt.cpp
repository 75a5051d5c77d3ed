// The D-Bus calls behind the Linux session terminator, over Qt's D-Bus module.

#include <unistd.h>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>
#include <cstdlib>
#include <type_traits>

#include "session/SessionCallsLinux.h"
#include "session/SessionTerminatorLinux.h"

namespace quotamin {

namespace {

// The terminator runs on the window thread: a service that does not answer may
// hold the program up this long, not the bus library's 25 seconds.
constexpr int kCallTimeoutMs = 10000;

// What a failed call reports when Qt gives the error no name of its own.
constexpr const char* kUnnamedError = "org.freedesktop.DBus.Error.Failed";

// Each request looks up the bus again, so every call goes over whichever shared session or system
// connection Qt holds at that moment.
QDBusConnection Connection(Bus bus) {
    return bus == Bus::Session ? QDBusConnection::sessionBus() : QDBusConnection::systemBus();
}

QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

// False for a value this seam cannot send.
bool AppendArgument(const DBusValue& value, QList<QVariant>& arguments) {
    // Maps each alternative to the Qt type that marshals with the matching D-Bus signature: bool
    // to b, qint32 to i, quint32 to u, QString to s, and QDBusObjectPath to o. std::monostate
    // appends nothing and returns false.
    return std::visit(
        [&arguments](const auto& held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return false;
            } else if constexpr (std::is_same_v<T, bool>) {
                arguments.append(QVariant(held));
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                arguments.append(QVariant(static_cast<qint32>(held)));
            } else if constexpr (std::is_same_v<T, std::uint32_t>) {
                arguments.append(QVariant(static_cast<quint32>(held)));
            } else if constexpr (std::is_same_v<T, std::string>) {
                arguments.append(QVariant(ToQt(held)));
            } else {
                // Only ObjectPath reaches this branch. Wrapping it as QDBusObjectPath makes Qt
                // send it as type o rather than as a plain string.
                arguments.append(QVariant::fromValue(QDBusObjectPath(ToQt(held.value))));
            }
            return true;
        },
        value);
}

// Takes the value by copy so it can be replaced in place. A property Get answers with a variant
// (v), so one level is unwrapped first; for example the session's Id arrives as a string.
DBusValue FromQt(QVariant value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
            return static_cast<std::int32_t>(value.toInt());
        case QMetaType::UInt:
            return static_cast<std::uint32_t>(value.toUInt());
        case QMetaType::QString:
            return value.toString().toStdString();
        default:
            break;
    }
    // QDBusObjectPath has no fixed QMetaType enumerator to use as a case label, so it is compared
    // by meta type after the switch.
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return ObjectPath{value.value<QDBusObjectPath>().path().toStdString()};
    }
    return std::monostate{};
}

class QtSessionCalls final : public LinuxSessionCalls {
  public:
    // A bus that is not connected, or an error reply to the question, both count as no owner.
    bool HasOwner(Bus bus, const std::string& name) override {
        const QDBusConnection connection = Connection(bus);
        if (!connection.isConnected()) {
            return false;
        }
        // NameHasOwner: asks the bus only, so no service is started by the question.
        const QDBusReply<bool> owned = connection.interface()->isServiceRegistered(ToQt(name));
        return owned.isValid() && owned.value();
    }

    // Every argument is converted before anything is sent, so one value that cannot be sent stops
    // the request with InvalidArgs and nothing reaches the bus.
    DBusReply Call(const DBusCall& call) override {
        QList<QVariant> arguments;
        for (const DBusValue& value : call.arguments) {
            if (!AppendArgument(value, arguments)) {
                return {"org.freedesktop.DBus.Error.InvalidArgs", {}};
            }
        }
        QDBusMessage message = QDBusMessage::createMethodCall(
            ToQt(call.service), ToQt(call.path), ToQt(call.interface), ToQt(call.method));
        message.setArguments(arguments);
        const QDBusMessage answer =
            Connection(call.bus).call(message, QDBus::Block, kCallTimeoutMs);

        DBusReply reply;
        // Anything but a reply, such as an error or no answer within the timeout, is a refusal.
        // The fallback name keeps error non-empty, so Accepted() stays false even when Qt names no
        // error.
        if (answer.type() != QDBusMessage::ReplyMessage) {
            reply.error = answer.errorName().toStdString();
            if (reply.error.empty()) {
                reply.error = kUnnamedError;
            }
            return reply;
        }
        for (const QVariant& value : answer.arguments()) {
            reply.values.push_back(FromQt(value));
        }
        return reply;
    }

    // Narrowed to uint32 to match the u argument that GetSessionByPID takes.
    std::uint32_t GetProcessId() override { return static_cast<std::uint32_t>(::getpid()); }

    // The environment's pointer is copied into a std::string at once, so the result does not
    // depend on later changes to the environment.
    std::optional<std::string> GetEnvironmentVariable(const char* name) override {
        const char* value = std::getenv(name);
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    }
};

}  // namespace

std::unique_ptr<LinuxSessionCalls> MakeQtSessionCalls() {
    return std::make_unique<QtSessionCalls>();
}

// The Linux build's terminator takes ownership of the Qt calls it is given.
std::unique_ptr<SessionTerminator> MakeNativeSessionTerminator() {
    return std::make_unique<LinuxSessionTerminator>(MakeQtSessionCalls());
}

}  // namespace quotamin
