// The books kept by the system service, reached over Qt's D-Bus module.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusServiceWatcher>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/MinuteTick.h"
#include "platform/qt/AnsiText.h"
#include "platform/qt/DesktopNotificationsQt.h"
#include "session/RationBus.h"
#include "session/ServiceBooks.h"

namespace quotamin {

namespace {

// The window waits this long at most for an answer: the service answers at
// once or not at all.
constexpr int kCallTimeoutMs = 10000;

// The service's first warning comes with this many minutes left; with more,
// the session is out of danger again.
constexpr std::int32_t kFirstWarningMinutes = 5;

// The status box's text as a notice's body: its lines without the leading
// break that places it in the box.
QString NoticeBody(const std::string& statusText) {
    QString body = FromAnsi(statusText);
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return body.trimmed();
}

struct Status {
    StatusReport report;
    std::string tooltip;
};

class ServiceBooks final : public QObject, public SessionBooks {
    Q_OBJECT

  public:
    explicit ServiceBooks(std::string userName)
        : m_userName(std::move(userName)),
          m_bus(QDBusConnection::systemBus()),
          m_watcher(QString::fromLatin1(rationbus::kServiceName), m_bus,
                    QDBusServiceWatcher::WatchForOwnerChange),
          m_notices(QDBusConnection::sessionBus(), [this] { ShowWindowOnce(); }) {
        connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    if (newOwner.isEmpty()) {
                        m_status.reset();
                    } else {
                        Attach();
                    }
                    TellWindow();
                });
        for (const char* signal : {"StatusChanged", "LogOffRequested", "RationingStopped"}) {
            m_bus.connect(QString::fromLatin1(rationbus::kServiceName),
                          QString::fromLatin1(rationbus::kObjectPath),
                          QString::fromLatin1(rationbus::kInterface), QString::fromLatin1(signal),
                          this, SLOT(OnSignal(QDBusMessage)));
        }
    }

    void Start(MinuteTickSteps& window) override {
        m_window = &window;
        Attach();
    }

    void MinuteTimerTick() override {
        // The service counts; a program that lost it tries again at each minute
        // as well as when the service's name comes back.
        if (!m_status) {
            Attach();
            TellWindow();
        }
    }

    StatusReport Evaluate() override {
        StatusReport report =
            m_status ? m_status->report : StatusReport{kServiceUnreachableText, false, true};
        // Once for each status that asks for it: a window the status puts in
        // front is not taken back to the front at every later paint, so
        // in the last minute the user can still switch to their own work and
        // save it (a compositor gives the focus back to a window mapped anew,
        // and a window losing the focus is painted again).
        report.showWindow = std::exchange(m_showOnce, false);
        return report;
    }

    std::string TooltipText() override {
        return m_status ? m_status->tooltip : m_userName + ", Quotamin service not running";
    }

    LoginOutcome Login(const std::string& typed) override {
        LoginOutcome outcome;
        const QDBusMessage reply = Call("Login", {FromAnsi(typed)});
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
            outcome.kind = reply.arguments().at(0).toBool() ? LoginOutcome::Kind::Accepted
                                                            : LoginOutcome::Kind::Refused;
            return outcome;
        }
        if (reply.errorName() == QLatin1String(rationbus::kErrorTryLater)) {
            outcome.kind = LoginOutcome::Kind::TryLater;
            outcome.text = ToAnsi(reply.errorMessage());
            return outcome;
        }
        if (reply.errorName() == QLatin1String(rationbus::kErrorReadFailed)) {
            throw std::runtime_error(ToAnsi(reply.errorMessage()));
        }
        outcome.kind = LoginOutcome::Kind::Unavailable;
        outcome.text = kServiceUnreachableLoginText;
        return outcome;
    }

    RationSettings Settings() override {
        const QDBusMessage reply = Expect(Call("GetSettings", {QString()}), 5);
        const QList<QVariant> values = reply.arguments();
        return {ToAnsi(values.at(0).toString()), values.at(1).toInt(), values.at(2).toInt(),
                values.at(3).toInt(), values.at(4).toInt()};
    }

    void ApplySettings(std::int32_t allowed, std::int32_t remaining, bool enabled,
                       bool logoffOnExpiry) override {
        Expect(Call("SetSettings", {QString(), allowed, remaining, enabled, logoffOnExpiry}), 0);
    }

    PasswordChangeOutcome ChangePassword(const std::string& oldText, const std::string& newText,
                                         const std::string& repeatText) override {
        const QDBusMessage reply =
            Call("ChangePassword", {FromAnsi(oldText), FromAnsi(newText), FromAnsi(repeatText)});
        const QString error = reply.errorName();
        if (error == QLatin1String(rationbus::kErrorOldPasswordWrong)) {
            return PasswordChangeOutcome::OldPasswordWrong;
        }
        if (error == QLatin1String(rationbus::kErrorPasswordMismatch)) {
            return PasswordChangeOutcome::Mismatch;
        }
        if (error == QLatin1String(rationbus::kErrorPasswordBlank)) {
            return PasswordChangeOutcome::Blank;
        }
        Expect(reply, 0);
        return PasswordChangeOutcome::Saved;
    }

    void EndAdministration(bool stopRationing) override {
        const QDBusMessage reply = Call("EndAdministration", {stopRationing});
        if (reply.type() == QDBusMessage::ReplyMessage) {
            Take(StatusFrom(reply.arguments()));
            Warn();
        }
    }

    bool EndsByLogOff() override {
        // The service asks the desktop program for a log-off only; a shutdown
        // it makes itself.
        return true;
    }

    bool RationingEnabled() override {
        try {
            return Settings().enabled != 0;
        } catch (const std::exception&) {
            return false;
        }
    }

  private slots:
    void OnSignal(const QDBusMessage& message) {
        const QString member = message.member();
        if (member == QLatin1String("StatusChanged")) {
            if (std::optional<Status> status = StatusFrom(message.arguments())) {
                Take(std::move(status));
                Warn();
                TellWindow();
            }
        } else if (member == QLatin1String("LogOffRequested")) {
            if (m_window != nullptr) {
                m_window->StopMinuteTimer();
                m_window->EndSession();
            }
        } else if (member == QLatin1String("RationingStopped")) {
            m_notices.Close();
            m_warned.reset();
            Refresh();
            TellWindow();
        }
    }

  private:
    QDBusMessage Call(const char* method, const QList<QVariant>& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(rationbus::kServiceName),
            QString::fromLatin1(rationbus::kObjectPath), QString::fromLatin1(rationbus::kInterface),
            QString::fromLatin1(method));
        call.setArguments(arguments);
        return m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    }

    // The reply with at least `values` values, or BooksError with the
    // service's sentence (or why it could not be asked).
    QDBusMessage Expect(const QDBusMessage& reply, int values) {
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() >= values) {
            return reply;
        }
        if (reply.errorName() == QLatin1String(rationbus::kErrorReadFailed)) {
            throw std::runtime_error(ToAnsi(reply.errorMessage()));
        }
        if (reply.type() == QDBusMessage::ErrorMessage &&
            reply.errorName().startsWith(QLatin1String(rationbus::kInterface))) {
            throw BooksError(ToAnsi(reply.errorMessage()));
        }
        throw BooksError(kServiceUnreachableLoginText);
    }

    static std::optional<Status> StatusFrom(const QList<QVariant>& values) {
        if (values.size() != 4) {
            return std::nullopt;
        }
        return Status{
            {ToAnsi(values.at(0).toString()), values.at(1).toBool(), values.at(2).toBool()},
            ToAnsi(values.at(3).toString())};
    }

    // A program started (or the service back) while a warning holds, in
    // the grace minute say, warns as at the warning itself.
    void Attach() {
        Take(StatusFrom(Call("Attach", {}).arguments()));
        Warn();
    }

    // The status as the service now gives it; one that asks for the window
    // has it shown once.
    void Take(std::optional<Status> status) {
        m_status = std::move(status);
        if (m_status && m_status->report.showWindow) {
            m_showOnce = true;
        }
    }

    void Refresh() {
        const QDBusMessage reply = Call("GetStatus", {});
        if (reply.type() == QDBusMessage::ReplyMessage) {
            m_status = StatusFrom(reply.arguments());
        }
    }

    // A status that asks for the window is a warning, and a new one (the first,
    // or a text other than the last warned) reaches the desktop's notification
    // service as well, in place of the notice before it, so a user looking at
    // another window, or at a full-screen one, learns of it too. The notice
    // stays while the time runs out, and goes once the session is out of
    // danger again (rationing stopped, or time given).
    void Warn() {
        if (!m_status) {
            return;
        }
        const StatusReport& report = m_status->report;
        if (report.showWindow) {
            if (m_warned != report.text) {
                m_warned = report.text;
                m_notices.Show({QStringLiteral("Quotamin"), NoticeBody(report.text),
                                DesktopNotifications::Urgency::Critical, false});
            }
            return;
        }
        if (m_warned && OutOfDanger()) {
            m_warned.reset();
            m_notices.Close();
        }
    }

    // Between the warnings the status says nothing of the danger: the record
    // does.
    bool OutOfDanger() {
        try {
            const RationSettings settings = Settings();
            return settings.enabled == 0 || settings.minutesRemaining > kFirstWarningMinutes;
        } catch (const std::exception&) {
            return false;
        }
    }

    // The user chose the notice: the window comes to the front as it does for
    // a warning, once.
    void ShowWindowOnce() {
        m_showOnce = true;
        TellWindow();
    }

    // The window shows the status as it now is: its icon and its status box,
    // in front where the status asks for it. Only the service ends sessions,
    // so the verdict is not acted on here.
    void TellWindow() {
        if (m_window != nullptr) {
            m_window->RefreshTrayIcon();
            m_window->UpdateStatus();
        }
    }

    std::string m_userName;
    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    MinuteTickSteps* m_window = nullptr;
    std::optional<Status> m_status;
    DesktopNotifications m_notices;
    // The text of the warning last sent as a notice, while that warning holds.
    std::optional<std::string> m_warned;
    bool m_showOnce = false;
};

}  // namespace

std::unique_ptr<SessionBooks> MakeServiceBooks(const std::string& userName) {
    return std::make_unique<ServiceBooks>(userName);
}

}  // namespace quotamin

#include "ServiceBooksQt.moc"
