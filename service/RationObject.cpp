/*
 * Serves the service's bus object by hand. handleMessage answers introspection and property calls
 * itself and checks each interface call against the table of names and signatures. It then defers
 * the reply while CallerDirectory looks up the caller's uid. Dispatch runs once the uid is known:
 * Answer unpacks the arguments, calls the matching RationService method and returns its result as
 * the reply. Dispatch turns any exception thrown on that path into an error reply whose name
 * follows the exception's kind, so a failing call still gets an answer.
 */
#include "service/RationObject.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>
#include <algorithm>
#include <array>
#include <exception>

#include "core/FileError.h"
#include "core/SessionBooks.h"
#include "platform/qt/AnsiText.h"
#include "service/BusError.h"
#include "service/CallerDirectory.h"
#include "service/RationService.h"
#include "session/RationBus.h"

namespace quotamin {

namespace {

// One entry of ListUsers' answer, (siiiib).
struct ListedUser {
    // The fields follow the order of the (siiiib) structure. Both operators below stream them in
    // this order, so a new field must go into both at the same place.
    QString user;
    qint32 allowed = 0;
    qint32 remaining = 0;
    qint32 enabled = 0;
    qint32 logoffOnExpiry = 0;
    bool inSession = false;
};

}  // namespace

}  // namespace quotamin

// The metatype is declared outside the namespace, which is why the namespace is closed around this
// line and opened again after it.
Q_DECLARE_METATYPE(quotamin::ListedUser)

namespace quotamin {

namespace {

// Writes one entry as a D-Bus structure. Together with the registration in the constructor, this
// lets a QList of entries travel as a(siiiib).
QDBusArgument& operator<<(QDBusArgument& argument, const ListedUser& entry) {
    argument.beginStructure();
    argument << entry.user << entry.allowed << entry.remaining << entry.enabled
             << entry.logoffOnExpiry << entry.inSession;
    argument.endStructure();
    return argument;
}

// The reading counterpart, which qDBusRegisterMetaType needs alongside the writing operator even
// though the code here only sends entries.
const QDBusArgument& operator>>(const QDBusArgument& argument, ListedUser& entry) {
    argument.beginStructure();
    argument >> entry.user >> entry.allowed >> entry.remaining >> entry.enabled >>
        entry.logoffOnExpiry >> entry.inSession;
    argument.endStructure();
    return argument;
}

// signature is the D-Bus types of the in arguments run together, empty for methods that take none.
// handleMessage compares it with the call's signature as one whole string.
struct Method {
    const char* name;
    const char* signature;
};

// Every method of the interface with the signature of its arguments.
constexpr std::array<Method, 10> kMethods = {{
    {"Attach", ""},
    {"GetStatus", ""},
    {"Login", "s"},
    {"Unlock", "s"},
    {"EndAdministration", "b"},
    {"GetSettings", "s"},
    {"SetSettings", "siibb"},
    {"ListUsers", ""},
    {"ChangePassword", "sss"},
    {"ResetPassword", "s"},
}};

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
// Standard D-Bus error names: one for a wrong signature, the other for any failure that is not one
// of the service's own.
const char* const kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
const char* const kFailed = "org.freedesktop.DBus.Error.Failed";

// The four values in the order of the (sbbs) out arguments of Attach, GetStatus and
// EndAdministration. Text fields are converted from the program's code page to QString.
QList<QVariant> StatusAnswer(const RationStatus& status) {
    return {FromAnsi(status.report.text), status.report.showWindow, status.report.continueSession,
            FromAnsi(status.tooltip)};
}

// Bus strings are QString while the service works with code-page text, so every string argument
// passes through here.
std::string Ansi(const QVariant& value) {
    return ToAnsi(value.toString());
}

// Tells a failed write from a failed read by how the error text ends: true when what() ends with "
// - " followed by one of the two write texts. A text shorter than that ending gives false without
// any comparison.
bool IsWriteFailure(const FileError& error) {
    const std::string text = error.what();
    for (const char* failure : {kCantOpenForWriting, kCantWrite}) {
        const std::string ending = std::string(" - ") + failure;
        if (text.size() >= ending.size() &&
            text.compare(text.size() - ending.size(), ending.size(), ending) == 0) {
            return true;
        }
    }
    return false;
}

// clang-format off
// The interface as session/RationBus.h names it.
constexpr const char* kIntrospection = R"xml(  <interface name="org.quotamin.Ration1">
    <method name="Attach">
      <arg name="text" type="s" direction="out"/>
      <arg name="show_window" type="b" direction="out"/>
      <arg name="continue_session" type="b" direction="out"/>
      <arg name="tooltip" type="s" direction="out"/>
    </method>
    <method name="GetStatus">
      <arg name="text" type="s" direction="out"/>
      <arg name="show_window" type="b" direction="out"/>
      <arg name="continue_session" type="b" direction="out"/>
      <arg name="tooltip" type="s" direction="out"/>
    </method>
    <method name="Login">
      <arg name="password" type="s" direction="in"/>
      <arg name="accepted" type="b" direction="out"/>
    </method>
    <method name="Unlock">
      <arg name="password" type="s" direction="in"/>
      <arg name="accepted" type="b" direction="out"/>
    </method>
    <method name="EndAdministration">
      <arg name="stop_rationing" type="b" direction="in"/>
      <arg name="text" type="s" direction="out"/>
      <arg name="show_window" type="b" direction="out"/>
      <arg name="continue_session" type="b" direction="out"/>
      <arg name="tooltip" type="s" direction="out"/>
    </method>
    <method name="GetSettings">
      <arg name="user" type="s" direction="in"/>
      <arg name="user" type="s" direction="out"/>
      <arg name="allowed" type="i" direction="out"/>
      <arg name="remaining" type="i" direction="out"/>
      <arg name="enabled" type="i" direction="out"/>
      <arg name="logoff_on_expiry" type="i" direction="out"/>
    </method>
    <method name="SetSettings">
      <arg name="user" type="s" direction="in"/>
      <arg name="allowed" type="i" direction="in"/>
      <arg name="remaining" type="i" direction="in"/>
      <arg name="enabled" type="b" direction="in"/>
      <arg name="logoff_on_expiry" type="b" direction="in"/>
    </method>
    <method name="ListUsers">
      <arg name="users" type="a(siiiib)" direction="out"/>
    </method>
    <method name="ChangePassword">
      <arg name="old" type="s" direction="in"/>
      <arg name="new" type="s" direction="in"/>
      <arg name="repeat" type="s" direction="in"/>
    </method>
    <method name="ResetPassword">
      <arg name="new" type="s" direction="in"/>
    </method>
    <signal name="StatusChanged">
      <arg name="text" type="s"/>
      <arg name="show_window" type="b"/>
      <arg name="continue_session" type="b"/>
      <arg name="tooltip" type="s"/>
    </signal>
    <signal name="LogOffRequested"/>
    <signal name="RationingStopped"/>
  </interface>
)xml";
// clang-format on

}  // namespace

// Registering both the entry and the list of entries lets QVariant::fromValue in Answer marshal
// the ListUsers reply.
RationObject::RationObject(QDBusConnection bus, RationService& service, CallerDirectory& callers)
    : m_bus(std::move(bus)), m_service(service), m_callers(callers) {
    qDBusRegisterMetaType<ListedUser>();
    qDBusRegisterMetaType<QList<ListedUser>>();
}

bool RationObject::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    // Signals, replies and errors are left to Qt by returning false.
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    const QString interface = message.interface();
    // The path is not looked at, so the same interface XML comes back for any path this object is
    // asked about.
    if (interface == kIntrospectable && message.member() == QLatin1String("Introspect")) {
        m_bus.send(message.createReply(
            QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object "
                           "Introspection 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/"
                           "introspect.dtd\">\n<node>\n") +
            introspect(message.path()) + QStringLiteral("</node>\n")));
        return true;
    }
    if (interface == kProperties) {
        // The interface has no properties.
        if (message.member() == QLatin1String("GetAll") && message.signature() == "s") {
            m_bus.send(message.createReply(QVariant::fromValue(QVariantMap())));
        } else {
            Fail(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                 QStringLiteral("The interface has no properties"));
        }
        return true;
    }
    // A call that names no interface is accepted and matched by its member name alone.
    if (!interface.isEmpty() && interface != QLatin1String(rationbus::kInterface)) {
        Fail(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
             QStringLiteral("No such interface"));
        return true;
    }
    // A member that is not in kMethods is refused here, before any uid lookup.
    const auto method = std::find_if(kMethods.begin(), kMethods.end(), [&](const Method& m) {
        return message.member() == QLatin1String(m.name);
    });
    if (method == kMethods.end()) {
        Fail(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
             QStringLiteral("No such method"));
        return true;
    }
    // An exact match is what lets Answer read in.at(i) without checking the count or the types.
    // For example, SetSettings sent as (siibi) is refused with "SetSettings takes (siibb), not
    // (siibi)".
    if (message.signature() != QLatin1String(method->signature)) {
        Fail(message, kInvalidArgs,
             QStringLiteral("%1 takes (%2), not (%3)")
                 .arg(message.member(), QString::fromLatin1(method->signature),
                      message.signature()));
        return true;
    }
    // The reply is sent later, by Dispatch, once the uid is known. The lambda holds its own copy
    // of the message, so the message stays usable after handleMessage returns.
    message.setDelayedReply(true);
    m_callers.WithUid(message.service(),
                      [this, message](std::optional<uid_t> uid) { Dispatch(message, uid); });
    return true;
}

void RationObject::Dispatch(const QDBusMessage& message, std::optional<uid_t> uid) {
    // A caller whose uid cannot be learned is refused, never treated as some default uid.
    if (!uid) {
        Fail(message, rationbus::kErrorAccessDenied,
             QStringLiteral("The bus cannot tell who is calling"));
        return;
    }
    // The bus boundary: whatever goes wrong below is this call's error, and
    // the service goes on.
    try {
        // Caller pairs the sender's unique name with its uid, and the service keys per-connection
        // rights on that name.
        m_bus.send(message.createReply(Answer(message, Caller{message.service(), *uid})));
    } catch (const BusError& error) {
        Fail(message, QString::fromStdString(error.Name()), FromAnsi(error.what()));
    } catch (const FileError& error) {
        // File errors become SaveFailed or ReadFailed, as IsWriteFailure decides from the text.
        Fail(message,
             IsWriteFailure(error) ? rationbus::kErrorSaveFailed : rationbus::kErrorReadFailed,
             FromAnsi(error.what()));
    } catch (const BooksError& error) {
        // The books' own refusal: a record or password that could not be saved.
        Fail(message, rationbus::kErrorSaveFailed, FromAnsi(error.what()));
    } catch (const std::exception& error) {
        // Anything else gets the generic Failed name, with the exception's text where there is one
        // and a fixed text otherwise.
        Fail(message, kFailed, FromAnsi(error.what()));
    } catch (...) {
        Fail(message, kFailed, QStringLiteral("The request failed"));
    }
}

// The argument indexes follow the signatures in kMethods, which handleMessage has already checked.
// Methods with no out arguments return an empty list, which becomes an empty reply.
QList<QVariant> RationObject::Answer(const QDBusMessage& message, const Caller& caller) {
    const QList<QVariant> in = message.arguments();
    const QString member = message.member();
    if (member == QLatin1String("Attach")) {
        return StatusAnswer(m_service.Attach(caller));
    }
    if (member == QLatin1String("GetStatus")) {
        return StatusAnswer(m_service.GetStatus(caller));
    }
    if (member == QLatin1String("Login")) {
        // The returned bool is the single "accepted" out argument, so a wrong password is a false
        // answer rather than an error.
        return {m_service.Login(caller, Ansi(in.at(0)))};
    }
    if (member == QLatin1String("Unlock")) {
        return {m_service.Unlock(caller, Ansi(in.at(0)))};
    }
    if (member == QLatin1String("EndAdministration")) {
        return StatusAnswer(m_service.EndAdministration(caller, in.at(0).toBool()));
    }
    if (member == QLatin1String("GetSettings")) {
        const RationSettings settings = m_service.GetSettings(caller, Ansi(in.at(0)));
        // Five values for the (siiii) out arguments, the user name first.
        return {FromAnsi(settings.userName), settings.minutesAllowed, settings.minutesRemaining,
                settings.enabled, settings.logoffOnExpiry};
    }
    if (member == QLatin1String("SetSettings")) {
        m_service.SetSettings(caller, Ansi(in.at(0)), in.at(1).toInt(), in.at(2).toInt(),
                              in.at(3).toBool(), in.at(4).toBool());
        return {};
    }
    if (member == QLatin1String("ListUsers")) {
        QList<ListedUser> users;
        for (const UserListing& listing : m_service.ListUsers(caller)) {
            const RationSettings& s = listing.settings;
            users.append({FromAnsi(s.userName), s.minutesAllowed, s.minutesRemaining, s.enabled,
                          s.logoffOnExpiry, listing.inSession});
        }
        // The list is wrapped in one QVariant, so it goes out as a single a(siiiib) argument and
        // not as separate arguments.
        return {QVariant::fromValue(users)};
    }
    if (member == QLatin1String("ChangePassword")) {
        m_service.ChangePassword(caller, Ansi(in.at(0)), Ansi(in.at(1)), Ansi(in.at(2)));
        return {};
    }
    if (member == QLatin1String("ResetPassword")) {
        m_service.ResetPassword(caller, Ansi(in.at(0)));
        return {};
    }
    // Reached only if a name in kMethods has no branch above; even then it ends as an error reply
    // through Dispatch.
    throw BusError("org.freedesktop.DBus.Error.UnknownMethod", "No such method");
}

void RationObject::Fail(const QDBusMessage& message, const QString& name, const QString& text) {
    m_bus.send(message.createErrorReply(name, text));
}

// Returns only the interface element; handleMessage wraps it in the DOCTYPE header and the node
// element.
QString RationObject::introspect(const QString&) const {
    return QString::fromLatin1(kIntrospection);
}

}  // namespace quotamin
