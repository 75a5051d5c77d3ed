// quotamind: the system service that keeps every user's books. One per
// machine, as root, on the system bus as org.quotamin.Ration1.

#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtDBus/QDBusConnection>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "log/TraceLog.h"
#include "service/Accounts.h"
#include "service/CallerDirectory.h"
#include "service/Logind.h"
#include "service/RationObject.h"
#include "service/RationService.h"
#include "service/ServiceOptions.h"
#include "service/TerminationSignals.h"
#include "session/RationBus.h"

namespace {

using namespace quotamin;

int Fail(const std::string& text) {
    std::cerr << "quotamind: " << text << std::endl;
    return 1;
}

// The service decides everything from its options and the system's own files:
// no variable of whoever started it counts. The day of the month comes from
// the system's clock and /etc/localtime.
void ForgetEnvironment() {
    ::clearenv();
    ::tzset();
}

// The state directory, made for root alone when it is missing.
bool PrepareStateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) {
        return ::geteuid() != 0 || ::chown(path.c_str(), 0, 0) == 0;
    }
    struct stat status {};
    return errno == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

QDBusConnection ConnectToBus(const std::string& address) {
    if (address.empty()) {
        return QDBusConnection::systemBus();
    }
    return QDBusConnection::connectToBus(QString::fromStdString(address),
                                         QStringLiteral("quotamind"));
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<ServiceOptions> options =
        ParseServiceOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::cerr << kServiceUsage;
        return 2;
    }
    if (::geteuid() != 0 && !options->stateDirectoryGiven) {
        return Fail("must run as root (or be given a --state-dir of its own)");
    }
    ForgetEnvironment();
    // Every file the service makes is root's alone.
    ::umask(077);
    if (!PrepareStateDirectory(options->stateDirectory)) {
        return Fail("cannot use the state directory " + options->stateDirectory);
    }
    // Before Qt starts its bus thread, so that the signals are blocked in it too.
    TerminationSignals termination;
    if (!termination.IsValid()) {
        return Fail("cannot watch for SIGTERM and SIGINT");
    }

    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv);
    QDBusConnection bus = ConnectToBus(options->busAddress);
    if (!bus.isConnected()) {
        return Fail("cannot connect to the system bus: " + bus.lastError().message().toStdString());
    }

    TraceLog log(options->logPath, TraceLog::LocalClock);
    RationService* service = nullptr;
    Logind logind(
        bus, [&service](uid_t uid) { service->FirstSession(uid); },
        [&service](uid_t uid) { service->LastSession(uid); });
    RationService rations(bus, options->stateDirectory, log, logind,
                          Accounts(ReadUidRange("/etc/login.defs")),
                          {options->minuteMs, options->logoffGraceMs});
    service = &rations;
    CallerDirectory callers(bus,
                            [&rations](const QString& name) { rations.ConnectionClosed(name); });
    RationObject object(bus, rations, callers);
    if (!bus.registerVirtualObject(QString::fromLatin1(rationbus::kObjectPath), &object)) {
        return Fail("cannot register the object on the bus");
    }
    callers.Start();
    logind.Start();
    if (!bus.registerService(QString::fromLatin1(rationbus::kServiceName))) {
        return Fail("cannot own " + std::string(rationbus::kServiceName) + ": " +
                    bus.lastError().message().toStdString());
    }
    termination.Watch([] { QCoreApplication::quit(); });
    const int result = QCoreApplication::exec();
    bus.unregisterService(QString::fromLatin1(rationbus::kServiceName));
    bus.unregisterObject(QString::fromLatin1(rationbus::kObjectPath));
    return result;
}
