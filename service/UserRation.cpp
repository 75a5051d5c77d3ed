#include "service/UserRation.h"

#include "core/FileError.h"
#include "log/TraceLog.h"
#include "session/TrayMessage.h"
#include "service/UserRationHost.h"

namespace quotamin {

namespace {

// The notification-icon actions whose numbers the log shows, as on Windows.
constexpr int kTrayAdd = 0;
constexpr int kTrayModify = 1;
constexpr int kTrayDelete = 2;

}  // namespace

UserRation::UserRation(const Account& account, System& system, TraceLog& log, UserRationHost& host,
                       Timing timing)
    : m_account(account),
      m_log(log),
      m_host(host),
      m_timing(timing),
      m_config(system),
      m_books(system, m_config, [name = account.name] { return name; }) {
    m_minuteTimer.setInterval(m_timing.minuteMs);
    m_minuteTimer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_minuteTimer, &QTimer::timeout,
                     [this] { Guarded([this] { m_books.MinuteTimerTick(); }); });
    m_graceTimer.setSingleShot(true);
    m_graceTimer.setInterval(m_timing.logoffGraceMs);
    QObject::connect(&m_graceTimer, &QTimer::timeout, [this] { Guarded([this] { GraceOver(); }); });
}

UserRation::~UserRation() = default;

void UserRation::Start() {
    std::optional<std::string> saveFailure;
    try {
        m_books.Start(*this);
    } catch (const FileError& error) {
        // The record is in memory all the same and the minutes count, as the
        // Windows program goes on after a start-up whose save failed.
        saveFailure = error.what();
    }
    m_log.Line() << "==================== OnInitDialog ======================";
    StartMinuteTimer();
    UpdateStatus();
    LogTrayMessage(kTrayAdd);
    if (saveFailure) {
        ReportSaveFailure(*saveFailure);
    }
}

void UserRation::PauseForAdministration() {
    m_minuteTimer.stop();
}

void UserRation::ResumeAfterAdministration() {
    LogTrayMessage(kTrayModify);
    UpdateStatus();
    if (m_books.RationingEnabled()) {
        StartMinuteTimer();
    }
}

void UserRation::SettingsChanged(bool administrationOpen) {
    RefreshTrayIcon();
    if (!administrationOpen && !m_minuteTimer.isActive() && m_books.RationingEnabled()) {
        StartMinuteTimer();
    }
}

void UserRation::LogRemoval() {
    LogTrayMessage(kTrayDelete);
}

void UserRation::LogIconRefresh() {
    LogTrayMessage(kTrayModify);
}

void UserRation::LogMinute(std::int32_t elapsed) {
    m_log.Line() << "OnTimer elapsed=" << elapsed;
}

void UserRation::RefreshTrayIcon() {
    LogTrayMessage(kTrayModify);
    m_host.SendStatus(m_account.uid, m_books.Evaluate(), m_books.TooltipText());
}

int UserRation::UpdateStatus() {
    const StatusReport report = m_books.Evaluate();
    m_host.SendStatus(m_account.uid, report, m_books.TooltipText());
    return report.continueSession ? 1 : 0;
}

void UserRation::StopMinuteTimer() {
    m_minuteTimer.stop();
}

void UserRation::EndSession() {
    ::quotamin::EndSession(*this, m_config);
}

void UserRation::ReportSaveFailure(const std::string& text) {
    m_host.Report(m_account.name + ": " + text);
}

bool UserRation::LogOff() {
    // The desktops log their sessions off through their session managers,
    // which lets programs save their work; logind ends what is left.
    if (m_host.SendLogOffRequested(m_account.uid) == 0) {
        m_host.TerminateUser(m_account.uid);
    } else {
        m_graceTimer.start();
    }
    return true;
}

bool UserRation::ForceShutdown() {
    m_host.PowerOff();
    return true;
}

void UserRation::LogTrayMessage(int message) {
    ::quotamin::LogTrayMessage(m_log, static_cast<std::uint32_t>(message));
}

void UserRation::StartMinuteTimer() {
    // An administration that gives the user time again calls off an end that
    // was under way.
    m_graceTimer.stop();
    m_minuteTimer.start();
}

void UserRation::Guarded(const std::function<void()>& step) {
    // A timer's event runs in the loop, where nothing may throw: a failure
    // is reported and the service goes on with the next event.
    try {
        step();
    } catch (const std::exception& error) {
        m_host.Report(m_account.name + ": " + error.what());
    } catch (...) {
        m_host.Report(m_account.name + ": a minute's step failed");
    }
}

void UserRation::GraceOver() {
    if (m_host.HasSessions(m_account.uid)) {
        m_host.TerminateUser(m_account.uid);
    }
}

}  // namespace quotamin
