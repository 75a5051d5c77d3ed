/*
 * Talks to the service over one named bus connection. Each public method hands its method name,
 * its arguments and the reply signature it expects to Connection::Call. Call waits for the reply,
 * turns an error reply into a Failure through ThrowFor, and refuses a reply of any other
 * signature; only then does the method unpack the reply's arguments by position. ThrowFor maps the
 * error names a script can act on to their exit codes through kErrorMeanings and treats any other
 * name as the service being unreachable. The connection's name is kept so that the destructor can
 * disconnect it.
 */
#include "ctl/RationClient.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include "ctl/ExitCode.h"
#include "session/RationBus.h"

namespace quotamin::ctl {

namespace {

// The errors a script can act on; any other error means the service is not
// there to answer (or is not the service this tool knows).
struct ErrorMeaning {
    // The bus error name, compared exactly.
    const char* name;
    ExitCode code;
};
// Searched in order. Several errors share one exit code, so a script tells them apart only by the
// message.
constexpr ErrorMeaning kErrorMeanings[] = {
    {rationbus::kErrorAccessDenied, ExitCode::kDenied},
    {rationbus::kErrorOldPasswordWrong, ExitCode::kDenied},
    // The bus's own policy refused the call.
    {"org.freedesktop.DBus.Error.AccessDenied", ExitCode::kDenied},
    {rationbus::kErrorInvalidValue, ExitCode::kOutOfRange},
    {rationbus::kErrorPasswordMismatch, ExitCode::kOutOfRange},
    {rationbus::kErrorPasswordBlank, ExitCode::kOutOfRange},
    {rationbus::kErrorNoSuchUser, ExitCode::kNoSuchUser},
    {rationbus::kErrorNotRationed, ExitCode::kNoSuchUser},
    {rationbus::kErrorSaveFailed, ExitCode::kFileFailed},
    {rationbus::kErrorReadFailed, ExitCode::kFileFailed},
    {rationbus::kErrorTryLater, ExitCode::kTryLater},
    {rationbus::kErrorLimitReached, ExitCode::kTryLater},
};

// One line, whatever the message holds.
std::string OneLine(const QString& text) {
    // simplified() trims the ends and turns each run of whitespace, line ends included, into one
    // space: "save failed:\n  disk full " becomes "save failed: disk full".
    return text.simplified().toStdString();
}

// Shows the service's message, or the error name itself when the message is empty, so the line is
// never blank.
[[noreturn]] void ThrowFor(const QDBusMessage& reply) {
    const std::string name = reply.errorName().toStdString();
    const std::string message = OneLine(reply.errorMessage());
    for (const ErrorMeaning& meaning : kErrorMeanings) {
        if (name == meaning.name) {
            throw Failure(meaning.code, message.empty() ? name : message);
        }
    }
    // Either name means that nothing owns the service's name on this bus.
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        name == "org.freedesktop.DBus.Error.NameHasNoOwner") {
        throw Failure(ExitCode::kUnreachable, std::string("the Quotamin service (") +
                                                  rationbus::kServiceName +
                                                  ") is not running: " + message);
    }
    // Any other error name is reported with both its name and its message.
    throw Failure(ExitCode::kUnreachable,
                  "the Quotamin service did not answer: " + name + ": " + message);
}

// Reached for a successful reply whose signature differs from the one the caller asked for.
[[noreturn]] void ThrowUnexpected(const QDBusMessage& reply) {
    throw Failure(ExitCode::kUnreachable, "the Quotamin service answered with '" +
                                              reply.signature().toStdString() +
                                              "', which this tool does not know");
}

}  // namespace

// The handle to the named connection and its name; the name is needed again to disconnect.
struct RationClient::Connection {
    QDBusConnection bus;
    QString name;

    // `answer` is the exact reply signature wanted, "" for methods that answer with nothing.
    // Because it is checked, callers can read arguments by index without checking how many came.
    QDBusMessage Call(const char* method, const QList<QVariant>& arguments,
                      const char* answer) const {
        QDBusMessage call = QDBusMessage::createMethodCall(
            rationbus::kServiceName, rationbus::kObjectPath, rationbus::kInterface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = bus.call(call);
        // An error reply, or any other reply that is not a method return, goes to ThrowFor.
        if (reply.type() != QDBusMessage::ReplyMessage) {
            ThrowFor(reply);
        }
        if (reply.signature() != QLatin1String(answer)) {
            ThrowUnexpected(reply);
        }
        return reply;
    }
};

RationClient::RationClient(const std::string& busAddress) {
    // Qt 6 registers its bus types lazily, and its bus thread can meet one
    // this thread is just registering: it then warns "Trying to construct an
    // instance of an invalid type" on standard error, now and then (compare
    // QTBUG-108822). Registered here, before the connection's thread runs.
    qRegisterMetaType<QDBusArgument>();
    qRegisterMetaType<QDBusObjectPath>();
    qRegisterMetaType<QDBusSignature>();
    qRegisterMetaType<QDBusVariant>();
    qRegisterMetaType<QDBusUnixFileDescriptor>();
    // The connection's name is the tool's own: a second client in this
    // process would share it.
    const QString name = QStringLiteral("quotaminctl");
    // An empty address means the system bus; any other is passed to Qt as the bus address, exactly
    // as given.
    QDBusConnection bus =
        busAddress.empty()
            ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
            : QDBusConnection::connectToBus(QString::fromStdString(busAddress), name);
    if (!bus.isConnected()) {
        const std::string which = busAddress.empty() ? "the system bus" : "the bus " + busAddress;
        // Released before throwing, because a constructor that throws never runs the destructor
        // that would otherwise do it.
        QDBusConnection::disconnectFromBus(name);
        throw Failure(ExitCode::kUnreachable,
                      "cannot reach " + which + ": " + OneLine(bus.lastError().message()));
    }
    m_connection = std::make_unique<Connection>(Connection{bus, name});
}

// The Connection, with its copy of the bus handle, is destroyed first; only then is the name
// disconnected.
RationClient::~RationClient() {
    const QString name = m_connection->name;
    m_connection.reset();
    QDBusConnection::disconnectFromBus(name);
}

// A false answer is a wrong password; any error reply throws instead.
bool RationClient::Unlock(const std::string& password) {
    return m_connection->Call("Unlock", {QString::fromStdString(password)}, "b")
        .arguments()
        .at(0)
        .toBool();
}

std::vector<UserRecord> RationClient::ListUsers() {
    // An array of structures, each holding the user's name, four ints and the in-session boolean.
    // Enabled and the action arrive as ints, and any nonzero value reads as true.
    const QDBusMessage reply = m_connection->Call("ListUsers", {}, "a(siiiib)");
    const auto list = reply.arguments().at(0).value<QDBusArgument>();
    std::vector<UserRecord> records;
    list.beginArray();
    while (!list.atEnd()) {
        QString user;
        int enabled = 0;
        int logoff = 0;
        bool inSession = false;
        // Filled from the list, so inSession has a value here, unlike in GetSettings.
        UserRecord record;
        list.beginStructure();
        list >> user >> record.allowed >> record.remaining >> enabled >> logoff >> inSession;
        list.endStructure();
        record.user = user.toStdString();
        record.enabled = enabled != 0;
        record.logoffOnExpiry = logoff != 0;
        record.inSession = inSession;
        records.push_back(std::move(record));
    }
    list.endArray();
    return records;
}

UserRecord RationClient::GetSettings(const std::string& user) {
    const QList<QVariant> answer =
        m_connection->Call("GetSettings", {QString::fromStdString(user)}, "siiii").arguments();
    UserRecord record;
    // The name is the one the service answers with.
    record.user = answer.at(0).toString().toStdString();
    record.allowed = answer.at(1).toInt();
    record.remaining = answer.at(2).toInt();
    record.enabled = answer.at(3).toInt() != 0;
    record.logoffOnExpiry = answer.at(4).toInt() != 0;
    return record;
}

void RationClient::SetSettings(const UserRecord& record) {
    // Sends all five fields, so the caller passes the whole record, not only what changes;
    // inSession is not sent.
    m_connection->Call("SetSettings",
                       {QString::fromStdString(record.user), record.allowed, record.remaining,
                        record.enabled, record.logoffOnExpiry},
                       "");
}

// The service checks the old password, the repetition and blankness; its refusals map to kDenied
// or kOutOfRange.
void RationClient::ChangePassword(const std::string& old, const std::string& fresh,
                                  const std::string& repeat) {
    m_connection->Call("ChangePassword",
                       {QString::fromStdString(old), QString::fromStdString(fresh),
                        QString::fromStdString(repeat)},
                       "");
}

// Takes the new password once and no old one.
void RationClient::ResetPassword(const std::string& fresh) {
    m_connection->Call("ResetPassword", {QString::fromStdString(fresh)}, "");
}

}  // namespace quotamin::ctl
