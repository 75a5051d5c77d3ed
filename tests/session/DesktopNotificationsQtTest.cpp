// The program's notices against python-dbusmock's notification daemon, and
// the books' warnings from a dbusmock stand-in of the system service, each on
// a private bus of the test's own: the machine's buses are never spoken to.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/MinuteTick.h"
#include "platform/qt/DesktopNotificationsQt.h"
#include "session/ServiceBooks.h"

// What a failed check shows of a text.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace quotamin {
namespace {

// dbusmock's control interface, which the test calls on each mocked object to add methods
// (AddMethod) and to send signals (EmitSignal).
constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
// The mocked system service uses this one string as its bus name and as its interface;
// StartService passes it in both places.
constexpr const char* kRation = "org.quotamin.Ration1";
constexpr const char* kRationPath = "/org/quotamin/Ration1";

// Runs the loop until `condition` holds; false when it never came.
bool WaitFor(const auto& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // A twenty-second limit, so a reply or signal that never comes fails the check instead of
        // hanging the suite.
        if (timer.elapsed() > 20000) {
            return false;
        }
        // Replies and signals are delivered only while the event loop runs, so without this a
        // condition that depends on them could never become true.
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

// A program the test starts, ended with the test.
class Process {
  public:
    // The first word of the command is the program and the rest are its arguments; the constructor
    // returns once the program has started.
    explicit Process(const QStringList& command) {
        m_process.setProgram(command.front());
        m_process.setArguments(command.mid(1));
        m_process.start();
        m_process.waitForStarted();
    }
    ~Process() {
        // terminate asks the program to end and waitForFinished waits for it, so the bus daemons
        // and mocks do not outlive their owner.
        m_process.terminate();
        m_process.waitForFinished();
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    QString FirstLine() {
        // Blocks until a full line is buffered or no more output comes; with --print-address, a
        // dbus-daemon's first line is its bus address.
        while (!m_process.canReadLine() && m_process.waitForReadyRead()) {
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

  private:
    QProcess m_process;
};

// One dbusmock service: its name on `bus` and the calls it logs.
class Mock {
  public:
    // Starts dbusmock with the interpreter named by QUOTAMIN_PYTHON, logging to `log`. The name
    // appears on the bus only later, so Ready must succeed before Invoke.
    Mock(const QDBusConnection& bus, const QStringList& arguments, const QString& name,
         const QString& path, const QString& log)
        : m_bus(bus),
          m_name(name),
          m_path(path),
          m_log(log),
          m_process(QStringList{QStringLiteral(QUOTAMIN_PYTHON), QStringLiteral("-m"),
                                QStringLiteral("dbusmock"), QStringLiteral("--logfile"), log} +
                    arguments) {}

    bool Ready() const {
        return WaitFor([&] { return m_bus.interface()->isServiceRegistered(m_name).value(); });
    }

    void Invoke(const char* method, const QList<QVariant>& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            m_name, m_path, QLatin1String(kMockInterface), QLatin1String(method));
        call.setArguments(arguments);
        // A blocking call; any reply that is not an ordinary reply, such as an error from
        // dbusmock, fails the check with its message.
        const QDBusMessage reply = m_bus.call(call);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // Sends the signal from the service's own connection.
    void Emit(const char* interface, const char* name, const char* signature,
              const QList<QVariant>& values) {
        QVariantList wrapped;
        for (const QVariant& value : values) {
            // EmitSignal takes the signal's arguments as an array of variants and converts them by
            // `signature`, so each value is wrapped before it is sent.
            wrapped << QVariant::fromValue(QDBusVariant(value));
        }
        Invoke("EmitSignal",
               {QLatin1String(interface), QLatin1String(name), QLatin1String(signature), wrapped});
    }

    // The records logged, each without its time stamp.
    QStringList Calls() const {
        QFile file(m_log);
        QStringList lines;
        if (file.open(QIODevice::ReadOnly)) {
            // A record starts with its time stamp; a body's further lines follow it.
            const QRegularExpression stamp(QStringLiteral("^[0-9]+\\.[0-9]+ "));
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
                if (const QRegularExpressionMatch match = stamp.match(line); match.hasMatch()) {
                    lines << line.mid(match.capturedLength());
                } else if (!lines.isEmpty()) {
                    // A multi-line body, such as the notice text "One\nTwo", stays one record.
                    // Lines that come before the first stamp are dropped.
                    lines.back() += QLatin1Char('\n') + line;
                }
            }
            for (QString& line : lines) {
                // Trimming also removes the newline that the file's final empty line added to the
                // last record.
                line = line.trimmed();
            }
        }
        return lines;
    }

  private:
    QDBusConnection m_bus;
    QString m_name;
    QString m_path;
    QString m_log;
    Process m_process;
};

// The notification daemon's Notify, logging also the D-Bus types of the hints.
const char* kNotifyLoggingTypes =
    "self.log('types ' + ' '.join(k + ':' + type(v).__name__ for k, v in "
    "sorted(args[6].items())))\n"
    "if args[1]:\n"
    "    ret = args[1]\n"
    "else:\n"
    "    ret = self.next_id\n"
    "    self.next_id += 1\n";

class DesktopNotificationsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // These are static because QCoreApplication keeps argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "desktop_notifications_tests";
        static char* argv[] = {name, nullptr};
        s_application = std::make_unique<QCoreApplication>(argc, argv);
        s_directory = std::make_unique<QTemporaryDir>();
        // Both buses use the session configuration; the second one acts as the system bus only
        // because its address is put in DBUS_SYSTEM_BUS_ADDRESS.
        const QStringList daemon{QStringLiteral("/usr/bin/dbus-daemon"),
                                 QStringLiteral("--session"), QStringLiteral("--nofork"),
                                 QStringLiteral("--print-address")};
        s_sessionBus = std::make_unique<Process>(daemon);
        s_systemBus = std::make_unique<Process>(daemon);
        // Before the first connection, which reads them.
        qputenv("DBUS_SESSION_BUS_ADDRESS", s_sessionBus->FirstLine().toUtf8());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", s_systemBus->FirstLine().toUtf8());
    }
    static void TearDownTestSuite() {
        // The buses end before the temporary directory, which holds the mocks' logs, and before
        // the application.
        s_sessionBus.reset();
        s_systemBus.reset();
        s_directory.reset();
        s_application.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no private session bus";
    }

    std::unique_ptr<Mock> StartServer() {
        // The notification_daemon template registers the notification name on the private session
        // bus. Its Notify is then replaced with kNotifyLoggingTypes, which has the signature
        // susssasa{sv}i and returns u.
        auto server = std::make_unique<Mock>(
            QDBusConnection::sessionBus(),
            QStringList{QStringLiteral("--session"), QStringLiteral("--template"),
                        QStringLiteral("notification_daemon")},
            QLatin1String(kNotifications), QLatin1String(kNotificationsPath), Log("notify"));
        EXPECT_TRUE(server->Ready());
        server->Invoke("AddMethod", {QLatin1String(kNotifications), QStringLiteral("Notify"),
                                     QStringLiteral("susssasa{sv}i"), QStringLiteral("u"),
                                     QLatin1String(kNotifyLoggingTypes)});
        return server;
    }

    // A stand-in of the system service on the private system bus, whose
    // methods answer as python-dbusmock's code of each Answer says.
    struct Answer {
        const char* method;
        const char* in;
        const char* out;
        QString code;
    };
    std::unique_ptr<Mock> StartService() {
        // A service with no methods at first: each test adds the answers it needs through Answers,
        // before the code under test calls them.
        auto service = std::make_unique<Mock>(
            QDBusConnection::systemBus(),
            QStringList{QStringLiteral("--system"), QLatin1String(kRation),
                        QLatin1String(kRationPath), QLatin1String(kRation)},
            QLatin1String(kRation), QLatin1String(kRationPath), Log("ration"));
        EXPECT_TRUE(service->Ready());
        return service;
    }
    static void Answers(Mock& service, const Answer& answer) {
        service.Invoke("AddMethod",
                       {QLatin1String(kRation), QLatin1String(answer.method),
                        QLatin1String(answer.in), QLatin1String(answer.out), answer.code});
    }

    QString Log(const char* name) {
        // Log files are numbered per fixture instance, so within one test the first call gives
        // notify1.log and the next ration2.log.
        return s_directory->filePath(QLatin1String(name) + QString::number(++m_logs) +
                                     QStringLiteral(".log"));
    }

    // The server's log of the notices: Notify and CloseNotification calls and
    // the hints' types.
    static QStringList Notices(const Mock& server) {
        QStringList notices;
        for (const QString& line : server.Calls()) {
            // AddMethod and emit records come from the test's own control calls, not from the code
            // under test.
            if (!line.startsWith(QLatin1String("AddMethod")) &&
                !line.startsWith(QLatin1String("emit "))) {
                notices << line;
            }
        }
        return notices;
    }

    static inline std::unique_ptr<QCoreApplication> s_application;
    static inline std::unique_ptr<QTemporaryDir> s_directory;
    static inline std::unique_ptr<Process> s_sessionBus;
    static inline std::unique_ptr<Process> s_systemBus;
    // The counter behind Log's file numbers.
    int m_logs = 0;
};

// The types line that a notice without the resident hint logs.
const QString kHints = QStringLiteral("types desktop-entry:String transient:Boolean urgency:Byte");

TEST_F(DesktopNotificationsTest, EachNoticeReplacesTheOneBefore) {
    auto server = StartServer();
    DesktopNotifications notices(QDBusConnection::sessionBus(), [] {});
    using Urgency = DesktopNotifications::Urgency;
    // The second and third are asked for before the server has answered the
    // first: they wait for its id rather than show beside it.
    notices.Show({QStringLiteral("Quotamin"), QStringLiteral("One\nTwo"), Urgency::Critical});
    notices.Show({QStringLiteral("Quotamin"), QStringLiteral("Skipped"), Urgency::Low});
    // The fourth field set to true adds the resident hint, and the log shows this notice with an
    // expiry of -1 instead of 0.
    notices.Show({QStringLiteral("Quotamin"), QStringLiteral("Three"), Urgency::Normal, true});
    EXPECT_TRUE(notices.Shown());
    // Four records are two Notify calls, each followed by its types line. "Skipped" is never sent,
    // and "Three" replaces id 1, the id the server returned for the first notice.
    ASSERT_TRUE(WaitFor([&] { return Notices(*server).size() >= 4; }));
    notices.Close();
    EXPECT_FALSE(notices.Shown());
    // Close sends CloseNotification for id 1, the fifth record.
    ASSERT_TRUE(WaitFor([&] { return Notices(*server).size() >= 5; }));
    const QString actions = QStringLiteral(R"(["default", "Show Quotamin"])");
    EXPECT_EQ(
        Notices(*server),
        (QStringList{
            QStringLiteral(R"(Notify "Quotamin" 0 "quotamin" "Quotamin" "One
Two" )") + actions +
                QStringLiteral(
                    R"( {"desktop-entry": "quotamin", "transient": False, "urgency": 2} 0)"),
            kHints,
            QStringLiteral(R"(Notify "Quotamin" 1 "quotamin" "Quotamin" "Three" )") + actions +
                QStringLiteral(R"( {"desktop-entry": "quotamin", "resident": True, )"
                               R"("transient": False, "urgency": 1} -1)"),
            QStringLiteral("types desktop-entry:String resident:Boolean transient:Boolean "
                           "urgency:Byte"),
            QStringLiteral("CloseNotification 1"),
        }));
}

TEST_F(DesktopNotificationsTest, OnlyTheDefaultActionOfOurNoticeActivates) {
    auto server = StartServer();
    int activated = 0;
    DesktopNotifications notices(QDBusConnection::sessionBus(), [&] { ++activated; });
    notices.Show({QStringLiteral("Quotamin"), QStringLiteral("Text")});
    ASSERT_TRUE(WaitFor([&] { return Notices(*server).size() >= 2; }));
    ASSERT_TRUE(WaitFor([&] { return notices.Shown(); }));
    // Signals arrive in the order sent: the last one is ours, so by the time
    // it is seen the others have been heard, and ignored.
    server->Emit("org.freedesktop.Notifications", "ActionInvoked", "us", {7u, "default"});
    server->Emit("org.freedesktop.Notifications", "ActionInvoked", "us", {1u, "other"});
    server->Emit("org.freedesktop.Notifications", "ActionInvoked", "us", {1u, "default"});
    ASSERT_TRUE(WaitFor([&] { return activated > 0; }));
    EXPECT_EQ(activated, 1);
    // Closing a notice that is not ours leaves ours shown.
    server->Emit("org.freedesktop.Notifications", "NotificationClosed", "uu", {7u, 2u});
    EXPECT_TRUE(notices.Shown());
    server->Emit("org.freedesktop.Notifications", "NotificationClosed", "uu", {1u, 2u});
    ASSERT_TRUE(WaitFor([&] { return !notices.Shown(); }));
    // Closed by the user, it is shown anew, not as a replacement.
    notices.Show({QStringLiteral("Quotamin"), QStringLiteral("Again")});
    ASSERT_TRUE(WaitFor([&] { return Notices(*server).size() >= 4; }));
    // Index 2 is the second Notify, after the first one's types line; its replaces id is 0, so it
    // is a new notice.
    EXPECT_TRUE(Notices(*server).at(2).startsWith(QLatin1String(R"(Notify "Quotamin" 0 )")));
}

TEST_F(DesktopNotificationsTest, WithoutAServerNothingIsShown) {
    DesktopNotifications notices(QDBusConnection::sessionBus(), [] {});
    notices.Show({QStringLiteral("Quotamin"), QStringLiteral("Nobody listens")});
    notices.Show({QStringLiteral("Quotamin"), QStringLiteral("Still nobody")});
    // With no notification name on the bus, the calls fail and Shown goes back to false, without
    // an exception or a hang.
    ASSERT_TRUE(WaitFor([&] { return !notices.Shown(); }));
    notices.Close();
    EXPECT_FALSE(notices.Shown());
}

// The main window as the books see it: what each status it is told asks of it.
class Window final : public MinuteTickSteps {
  public:
    // Set before Start; each status the books hand over goes through UpdateStatus, which records
    // whether Evaluate asks for the window.
    SessionBooks* books = nullptr;
    std::vector<bool> shows;

    void LogMinute(std::int32_t) override {}
    // TooltipText is called and its text is discarded.
    void RefreshTrayIcon() override { books->TooltipText(); }
    int UpdateStatus() override {
        shows.push_back(books->Evaluate().showWindow);
        return 1;
    }
    void StopMinuteTimer() override {}
    void EndSession() override {}
    void ReportSaveFailure(const std::string&) override {}
};

TEST_F(DesktopNotificationsTest, TheServiceWarningsBecomeOneNotice) {
    auto server = StartServer();
    const std::unique_ptr<Mock> ration = StartService();
    Mock& service = *ration;
    const auto answer = [&](const char* method, const char* in, const char* out,
                            const QString& code) {
        Answers(service, {method, in, out, code});
    };
    const QString fiveLeft = QStringLiteral(
        "\r\nWARNING!!! You have just 5 minutes remaining before you will be "
        "logged off");
    const QString fourLeft =
        QStringLiteral("\r\nYou still have 4 minutes remaining before you will be logged off");
    const QString oneLeft =
        QStringLiteral("\r\nPANIC!!! You have only 1 minutes remaining - please log off now");
    const QString thirtyLeft =
        QStringLiteral("\r\nYou still have 30 minutes remaining before you will be logged off");
    // Replaces the GetSettings answer so that the books' next read sees `minutes`; the other tuple
    // fields stay fixed.
    const auto remaining = [&](int minutes) {
        answer("GetSettings", "s", "siiii",
               QStringLiteral("ret = ('alice', 60, %1, 1, 1)").arg(minutes));
    };
    // The status Attach gives at start: a text, a show flag of false, true, and a summary line.
    answer("Attach", "", "sbbs",
           QStringLiteral("ret = ('\\r\\nYou still have 6 minutes', False, "
                          "True, 'alice, 6 minutes remaining')"));
    remaining(6);

    Window window;
    std::unique_ptr<SessionBooks> books = MakeServiceBooks("alice");
    window.books = books.get();
    books->Start(window);
    // Sends StatusChanged from the service's own connection, waits until the window has received
    // one more status, and checks that the window's request matches `show`.
    const auto status = [&](const QString& text, bool show) {
        const std::size_t told = window.shows.size();
        service.Emit(kRation, "StatusChanged", "sbbs", {text, show, true, QStringLiteral("alice")});
        ASSERT_TRUE(WaitFor([&] { return window.shows.size() > told; }));
        EXPECT_EQ(window.shows.back(), show);
    };

    status(fiveLeft, true);
    status(fiveLeft, true);  // the same warning once more: no second notice
    remaining(4);
    status(fourLeft, false);  // still in danger: the notice stays
    // Two records, one Notify and its types line: the repeated warning and the four-minute status
    // add no notice.
    ASSERT_TRUE(WaitFor([&] { return Notices(*server).size() >= 2; }));

    // The notice chosen: the window shows itself, once.
    server->Emit(kNotifications, "ActionInvoked", "us", {1u, "default"});
    // Three statuses and the activation make four; the next Evaluate asks for nothing, so the
    // request is used up once given.
    ASSERT_TRUE(WaitFor([&] { return window.shows.size() >= 4; }));
    EXPECT_EQ(window.shows.back(), true);
    EXPECT_FALSE(books->Evaluate().showWindow);

    status(oneLeft, true);
    remaining(30);
    status(thirtyLeft, false);  // time given: the warning is over
    // The one-minute warning replaces notice 1 with a new Notify, and the thirty-minute status
    // closes it, which makes five records.
    ASSERT_TRUE(WaitFor([&] { return Notices(*server).size() >= 5; }));
    // Both notices are logged as critical (urgency 2), and the texts appear trimmed of their
    // leading "\r\n".
    const QString tail = QStringLiteral(
        R"(" ["default", "Show Quotamin"] {"desktop-entry": "quotamin", "transient": False, )"
        R"("urgency": 2} 0)");
    EXPECT_EQ(Notices(*server),
              (QStringList{QStringLiteral(R"(Notify "Quotamin" 0 "quotamin" "Quotamin" ")") +
                               fiveLeft.trimmed() + tail,
                           kHints,
                           QStringLiteral(R"(Notify "Quotamin" 1 "quotamin" "Quotamin" ")") +
                               oneLeft.trimmed() + tail,
                           kHints, QStringLiteral("CloseNotification 1")}));
}

// A log-in in the grace minute: the program's start is the warning.
TEST_F(DesktopNotificationsTest, AStartWhileAWarningHoldsWarns) {
    auto server = StartServer();
    const std::unique_ptr<Mock> service = StartService();
    // Attach alone reports a warning with the show flag set, so Start must produce the notice
    // without any StatusChanged signal.
    Answers(*service, {"Attach", "", "sbbs",
                       QStringLiteral("ret = ('\\r\\nYour time is up: one minute of grace', "
                                      "True, True, 'alice, 0 minutes remaining')")});
    Window window;
    std::unique_ptr<SessionBooks> books = MakeServiceBooks("alice");
    window.books = books.get();
    books->Start(window);
    ASSERT_TRUE(WaitFor([&] { return !Notices(*server).isEmpty(); }));
    EXPECT_TRUE(Notices(*server).front().startsWith(QStringLiteral(
        R"(Notify "Quotamin" 0 "quotamin" "Quotamin" "Your time is up: one minute of grace")")));
    EXPECT_TRUE(books->Evaluate().showWindow) << "the window shows itself, once";
    // A second Evaluate no longer asks for the window.
    EXPECT_FALSE(books->Evaluate().showWindow);
}

}  // namespace
}  // namespace quotamin
