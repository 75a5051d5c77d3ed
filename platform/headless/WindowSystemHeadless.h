#pragma once
// An in-memory window system with a virtual clock, for tests: it implements
// WindowSystem over the windows (WindowModel), the drawing objects
// (EmulatedWindowSystem) over the drawing surfaces (Raster),
// the timers (VirtualTimers), the default window procedure (the emulation's,
// through this system's hooks) and the two threads that take turns (Lockstep).
// A test drives it through tests/support/DriverHeadless.h, as a user would.

#include "platform/WindowsHeaderOrder.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "platform/WindowSystem.h"
#include "platform/dialogmanager/DialogUnits.h"
#include "platform/dialogmanager/NotifyIconSet.h"
#include "platform/emulation/DefaultWindowProcedure.h"
#include "platform/emulation/EmulatedWindowSystem.h"
#include "platform/headless/Lockstep.h"
#include "platform/headless/Raster.h"
#include "platform/headless/VirtualTimers.h"
#include "platform/headless/WindowModel.h"

namespace quotamin {

// One call of ShellNotifyIcon as the headless window system received it.
struct NotifyIconCall {
    std::uint32_t message = 0;
    NotifyIconData data;
};

// A message box as it was shown.
struct ShownMessageBox {
    WindowHandle window{};
    WindowHandle owner{};
    std::string caption;
    std::string text;
    std::uint32_t type = 0;
};

// A dialog that has ended, and the code its DoModal returned.
struct EndedDialog {
    int templateId = 0;
    std::intptr_t result = 0;
};

class HeadlessWindowSystem : public EmulatedWindowSystem, private DefaultProcedureHooks {
  public:
    // The dialog templates' font on a screen of 96 dots per inch.
    static constexpr DialogBaseUnits kBaseUnits = kMsSansSerif8BaseUnits;

    explicit HeadlessWindowSystem(
        ResourceTable resources,
        std::string programPath = "C:\\Program Files\\Quotamin\\diduvavi.exe");
    ~HeadlessWindowSystem() override;

    // The parts.
    Lockstep& Turns() { return m_turns; }
    WindowModel& Windows() { return m_windows; }
    const WindowModel& Windows() const { return m_windows; }
    Raster& Drawing() { return m_raster; }
    const Raster& Drawing() const { return m_raster; }
    VirtualTimers& Clock() { return m_timers; }
    const VirtualTimers& Clock() const { return m_timers; }
    const ResourceTable& Resources() const { return m_resources; }

    // Input, on the user-interface thread. A key goes to the innermost modal
    // window, whose modal loop hands it to the dialog manager: Enter and Escape
    // send their commands, Tab moves the focus; a message box takes Enter and
    // Escape as its OK button.
    void PressKey(WParam key, bool shift = false);
    // InvalidateRect with erasing: the next WM_PAINT erases the background first.
    void Invalidate(WindowHandle window);
    // A window of its own that no dialog stands behind, for code that only needs a handle.
    WindowHandle CreatePlainWindow() { return m_windows.CreatePlainWindow(); }

    // What was shown and called, in order.
    const std::vector<ShownMessageBox>& MessageBoxHistory() const { return m_messageBoxHistory; }
    const std::vector<EndedDialog>& DialogHistory() const { return m_dialogHistory; }
    const std::vector<NotifyIconCall>& NotifyIconCalls() const { return m_notifyIconCalls; }
    const NotifyIconSet& NotifyIcons() const { return m_notifyIcons; }

    // A fault: from now on the shell refuses every action (or takes them again).
    void RefuseNotifyIcon(bool refuse) { m_refuseNotifyIcon = refuse; }

    // --- WindowSystem ---

    std::intptr_t RunModalDialog(DialogHost& host, int templateId) override;
    bool EndDialog(WindowHandle dialog, std::intptr_t result) override;
    LResult DefaultProcessing(WindowHandle window, std::uint32_t message, WParam wParam,
                              LParam lParam) override;
    LResult SendMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                        LParam lParam) override;
    int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                   std::uint32_t type) override;
    std::string ApplicationName() override;
    WindowHandle GetDlgItem(WindowHandle dialog, int id) override;
    std::string GetWindowText(WindowHandle window) override;
    void SetWindowText(WindowHandle window, const std::string& text) override;
    bool ShowWindow(WindowHandle window, int command) override;
    bool SetForegroundWindow(WindowHandle window) override;
    WindowHandle SetFocus(WindowHandle window) override;
    bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int cx, int cy,
                      std::uint32_t flags) override;
    bool IsIconic(WindowHandle window) override;
    Rect GetClientRect(WindowHandle window) override;
    std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id,
                            std::uint32_t milliseconds) override;
    bool KillTimer(WindowHandle window, std::uintptr_t id) override;
    MenuHandle GetSystemMenu(WindowHandle window, bool revert) override;
    bool AppendMenu(MenuHandle menu, std::uint32_t flags, std::uintptr_t id,
                    const std::string& text) override;
    std::string LoadString(int resourceId) override;
    IconHandle LoadIcon(int resourceId) override;
    BitmapHandle LoadBitmap(int resourceId) override;
    int GetSystemMetrics(int index) override;
    DcHandle BeginPaint(WindowHandle window) override;
    void EndPaint(WindowHandle window, DcHandle dc) override;
    bool ShellNotifyIcon(std::uint32_t message, const NotifyIconData& data) override;

  private:
    // DefaultProcedureHooks.
    Kind KindOf(WindowHandle window) override;
    const std::vector<DialogControl>* ControlsOf(WindowHandle dialog) override;
    DialogControl* ControlState(WindowHandle control) override;
    void Post(std::function<void()> action) override;
    void FillBackground(WindowHandle window, const std::optional<DrawingTarget>& target) override;
    IconHandle SwapIcon(WindowHandle window, bool big, IconHandle icon) override;
    void CheckChanged(WindowHandle, int) override {}  // nothing is drawn
    void PressButton(WindowHandle button) override;
    void TypeCharacter(WindowHandle edit, char character) override;

    void RequireUiThread() const;
    // Runs the innermost modal loop until `window` has ended or is gone.
    void RunLoop(WindowHandle window);
    void DestroyWindow(WindowHandle window);

    ResourceTable m_resources;
    std::string m_programPath;
    WindowModel m_windows;
    Raster m_raster;
    VirtualTimers m_timers;
    NotifyIconSet m_notifyIcons;
    std::vector<ShownMessageBox> m_messageBoxHistory;
    std::vector<EndedDialog> m_dialogHistory;
    std::vector<NotifyIconCall> m_notifyIconCalls;
    bool m_refuseNotifyIcon = false;
    DefaultWindowProcedure m_defaults{*this, *this};
    // Last: stopped first, while everything the code under test uses still exists.
    Lockstep m_turns;
};

}  // namespace quotamin
