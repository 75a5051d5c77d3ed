#pragma once
// The books of one rationed user while the user has a session: the record and
// its minute account (core's LocalBooks), the minute timer, and the end of the
// day's time. It lives from the user's first session to the last, so each
// log-in is a start-up of its own, as the desktop program's start is on
// Windows: the same log lines, the same grace minute.

#include <QtCore/QTimer>
#include <functional>
#include <string>

#include "core/LocalBooks.h"
#include "core/MinuteTick.h"
#include "core/QuotaminConfig.h"
#include "service/Accounts.h"
#include "session/SessionTerminator.h"

namespace quotamin {

class System;
class TraceLog;
class UserRationHost;

class UserRation final : private MinuteTickSteps, private SessionTerminator {
  public:
    struct Timing {
        int minuteMs = 60000;
        int logoffGraceMs = 30000;
    };

    UserRation(const Account& account, System& system, TraceLog& log, UserRationHost& host,
               Timing timing);
    ~UserRation() override;
    UserRation(const UserRation&) = delete;
    UserRation& operator=(const UserRation&) = delete;

    // The start-up: the record loaded (or made, or a new day begun), its log
    // lines, the minute timer, the first status.
    void Start();

    StatusReport Evaluate() { return m_books.Evaluate(); }
    std::string TooltipText() { return m_books.TooltipText(); }
    LocalBooks& Books() { return m_books; }

    // An administration has opened on one of the user's desktops: no minute
    // counts until it ends.
    void PauseForAdministration();
    // It has ended: the icon and status refreshed, and a full minute from now
    // when rationing is enabled, as the Windows program's login ends.
    void ResumeAfterAdministration();
    // The settings were changed from elsewhere (an unlocked administrators'
    // tool or root): the status refreshed, and the timer started again where
    // rationing is now enabled and nothing else holds it.
    void SettingsChanged(bool administrationOpen);
    // The icon's removal line: the books end.
    void LogRemoval();
    void LogIconRefresh();

  private:
    // MinuteTickSteps
    void LogMinute(std::int32_t elapsed) override;
    void RefreshTrayIcon() override;
    int UpdateStatus() override;
    void StopMinuteTimer() override;
    void EndSession() override;
    void ReportSaveFailure(const std::string& text) override;
    // SessionTerminator
    bool LogOff() override;
    bool ForceShutdown() override;

    void LogTrayMessage(int message);
    void StartMinuteTimer();
    void GraceOver();
    void Guarded(const std::function<void()>& step);

    Account m_account;
    TraceLog& m_log;
    UserRationHost& m_host;
    Timing m_timing;
    QuotaminConfig m_config;
    LocalBooks m_books;
    QTimer m_minuteTimer;
    QTimer m_graceTimer;
};

}  // namespace quotamin
