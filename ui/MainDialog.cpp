/*
 * The status and login window behind the tray icon, run modally by QuotaminApp for the program's
 * whole life. The constructor hands the dialog itself to Books().Start as the minute-tick steps,
 * so that each minute timer tick calls MinuteTimerTick, which calls back into LogMinute,
 * RefreshTrayIcon, EndSession, ReportSaveFailure, StopMinuteTimer and UpdateStatus. OnInitDialog
 * starts the minute timer and a one-shot hide timer and adds the tray icon. A correct login stops
 * both timers while AdminDialog is open, then either ends the program or restarts the minute
 * timer.
 */
#include "ui/MainDialog.h"

#include <utility>

#include "core/SessionBooks.h"
#include "session/SessionTerminator.h"
#include "session/TrayMessage.h"
#include "ui/AboutDialog.h"
#include "ui/AdminDialog.h"
#include "ui/QuotaminApp.h"

namespace quotamin {

namespace {

constexpr int kIconId = IDR_MAINFRAME;
constexpr int kBackgroundBitmapId = IDB_BACKGROUND;
constexpr int kAboutMenuStringId = IDS_ABOUTBOX;

}  // namespace

MainDialog::MainDialog(QuotaminApp& app)
    : BitmapDialog(app.GetWindowSystem(), kTemplateId), m_app(app) {
    m_icon = LoadIcon(kIconId);
    try {
        // Start can throw before the window exists, so its message is kept and shown later by
        // ReportStartUpFailure.
        Books().Start(*this);
    } catch (const std::runtime_error& error) {
        // The window does not exist yet; it shows the failure once it does.
        m_startupSaveFailure = error.what();
    }
}

SessionBooks& MainDialog::Books() {
    return m_app.GetBooks();
}

void MainDialog::DoDataExchange(DataExchange& dx) {
    BitmapDialog::DoDataExchange(dx);
    DDX_Control(dx, kPasswordEditId, m_passwordEdit);
    DDX_Control(dx, kStatusEditId, m_statusEdit);
}

bool MainDialog::OnInitDialog() {
    m_app.GetLog().Line() << "==================== OnInitDialog ======================";
    BitmapDialog::OnInitDialog();

    // The About entry is added only when there is a system menu and the string resource is not
    // empty.
    if (SystemMenu menu = GetSystemMenu(false)) {
        const std::string about = LoadString(kAboutMenuStringId);
        if (!about.empty()) {
            menu.AppendMenu(MF_SEPARATOR);
            menu.AppendMenu(MF_STRING, kAboutCommand, about);
        }
    }
    // The same icon is set as both the big and the small window icon.
    SendMessage(WM_SETICON, ICON_BIG, static_cast<LParam>(m_icon));
    SendMessage(WM_SETICON, ICON_SMALL, static_cast<LParam>(m_icon));

    // Timers start before the first UpdateStatus; StartHideTimer(1) hides the window after 1000
    // ms.
    StartMinuteTimer();
    SetMode(BitmapTile);
    LoadBitmap(kBackgroundBitmapId);
    UpdateStatus();
    StartHideTimer(1);
    // Keeps the window above others without moving or resizing it.
    SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    TrayMessage(NIM_ADD);

    return true;
}

void MainDialog::ReportStartUpFailure() {
    // Not before the status has had its second: a message box any earlier
    // would run before the window is shown, or before the dialog manager's
    // loop first shows it when it is idle, and the window would come back on
    // top once the box was answered.
    if (m_startupSaveFailure) {
        // std::exchange clears the stored text before the box shows, so the start-up failure is
        // reported at most once.
        ReportSaveFailure(*std::exchange(m_startupSaveFailure, std::nullopt));
    }
}

void MainDialog::StartMinuteTimer() {
    SetTimer(m_minuteTimerId, kMinuteMilliseconds);
}
void MainDialog::StopMinuteTimer() {
    KillTimer(m_minuteTimerId);
}
void MainDialog::StartHideTimer(int seconds) {
    // Seconds to milliseconds, e.g. 1 gives 1000.
    SetTimer(m_hideTimerId, static_cast<std::uint32_t>(seconds) * 1000);
}
void MainDialog::StopHideTimer() {
    KillTimer(m_hideTimerId);
}

void MainDialog::OnTimer(std::uintptr_t id) {
    // The hide timer works once: the first tick hides the window and kills the timer.
    if (id == m_hideTimerId) {
        ShowWindow(SW_HIDE);
        StopHideTimer();
        ReportStartUpFailure();
    } else if (id == m_minuteTimerId) {
        Books().MinuteTimerTick();
    }
    Default();
}

void MainDialog::LogMinute(std::int32_t elapsed) {
    m_app.GetLog().Line() << "OnTimer elapsed=" << elapsed;
}

void MainDialog::RefreshTrayIcon() {
    TrayMessage(NIM_MODIFY);
}

void MainDialog::EndSession() {
    ::quotamin::EndSession(m_app.GetTerminator(), Books().EndsByLogOff());
}

void MainDialog::ReportSaveFailure(const std::string& text) {
    // A message box runs its own message loop, so timer ticks still arrive while it is open; this
    // flag drops any failure report made during that time.
    if (m_reportingSaveFailure) {
        return;
    }
    m_reportingSaveFailure = true;
    MessageBox(text);
    m_reportingSaveFailure = false;
}

int MainDialog::UpdateStatus() {
    const StatusReport report = Books().Evaluate();
    if (report.showWindow) {
        ShowAndActivate();
    }
    m_statusEdit.SetWindowText(report.text);
    // The status's continueSession flag becomes 1 to go on or 0 to end the session.
    return report.continueSession ? 1 : 0;
}

void MainDialog::ShowAndActivate() {
    ShowWindow(SW_SHOWNORMAL);
    SetForegroundWindow();
    SetFocus();
}

bool MainDialog::TrayMessage(std::uint32_t message) {
    // The tooltip is built for every action, the removal too: the shell gets
    // the same whole record each time.
    return ::quotamin::TrayMessage(GetWindowSystem(), GetSafeHwnd(), Books().TooltipText(),
                                   m_app.GetLog(), message);
}

LResult MainDialog::WindowProc(std::uint32_t message, WParam wParam, LParam lParam) {
    // A left click on this program's tray icon brings the window up; returning 1 keeps the message
    // from the base class.
    if (message == WM_TRAYNOTIFY && lParam == static_cast<LParam>(WM_LBUTTONDOWN) &&
        wParam == kTrayIconId) {
        ShowAndActivate();
        return 1;
    }
    return BitmapDialog::WindowProc(message, wParam, lParam);
}

bool MainDialog::OnCommand(int id) {
    if (id == kLoginButtonId) {
        OnOK();
        return true;
    }
    if (id == kCloseButtonId) {
        OnCancel();
        return true;
    }
    return BitmapDialog::OnCommand(id);
}

void MainDialog::OnOK() {
    const std::string typed = m_passwordEdit.GetWindowText();
    const LoginOutcome login = Books().Login(typed);
    if (login.kind == LoginOutcome::Kind::Refused) {
        MessageBox("Sorry, that password is incorrect");
        return;
    }
    // Any outcome that is neither Refused nor Accepted shows the books' own text.
    if (login.kind != LoginOutcome::Kind::Accepted) {
        // Tried too soon after wrong ones, or the books out of reach: the
        // books say which; the typed text stays, as after a wrong password.
        MessageBox(login.text);
        return;
    }
    // Both timers stop so that no minute is charged and the window is not hidden while the
    // administrator works.
    m_passwordEdit.SetWindowText("");
    StopMinuteTimer();
    StopHideTimer();
    ReportStartUpFailure();
    AdminDialog admin(m_app);
    const std::intptr_t result = admin.DoModal();
    // The books are told whether administration ends with quitting before the tray and status are
    // refreshed.
    Books().EndAdministration(result == AdminDialog::ResultQuitProgram);
    TrayMessage(NIM_MODIFY);
    UpdateStatus();
    if (result == AdminDialog::ResultQuitProgram) {
        // Ends the main modal loop, so InitInstance returns and the program exits.
        EndDialog(0);
        return;
    }
    // The minute timer restarts only while rationing is on; the hide timer stays stopped.
    if (Books().RationingEnabled()) {
        StartMinuteTimer();
    }
}

void MainDialog::OnCancel() {
    // Hiding by hand makes the pending hide tick pointless, so it is killed and any start-up
    // failure is shown now.
    StopHideTimer();
    m_passwordEdit.SetWindowText("");
    ShowWindow(SW_HIDE);
    ReportStartUpFailure();
}

void MainDialog::OnPaint() {
    // When not minimized, every paint refreshes the status first and then lets the default
    // painting run.
    if (!IsIconic()) {
        UpdateStatus();
        Default();
        return;
    }
    PaintDC dc(GetWindowSystem(), GetSafeHwnd());
    SendMessage(WM_ICONERASEBKGND, static_cast<WParam>(dc.GetSafeHdc()), 0);
    const Rect client = GetClientRect();
    // Centres the icon in the client area, e.g. a width of 100 and an icon of 32 give (100 - 32 +
    // 1) / 2 = 34.
    const int x = (client.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_icon);
}

void MainDialog::OnSysCommand(std::uint32_t id, LParam lParam) {
    // The system uses the low four bits of system command ids, so they are masked off before the
    // comparison.
    if ((id & 0xFFF0) == kAboutCommand) {
        AboutDialog about(GetWindowSystem());
        about.DoModal();
        return;
    }
    BitmapDialog::OnSysCommand(id, lParam);
}

IconHandle MainDialog::OnQueryDragIcon() {
    return m_icon;
}

void MainDialog::OnDestroy() {
    // The reminder is shown before the base destroys the window; the tray icon is removed last.
    MessageBox("Remember to restart Quotamin if you want to ration this session.");
    BitmapDialog::OnDestroy();
    TrayMessage(NIM_DELETE);
}

}  // namespace quotamin
