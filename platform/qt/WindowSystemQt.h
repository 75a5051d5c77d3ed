#pragma once
// The window system of the Linux desktop: the layer's interface over Qt 6
// Widgets. Dialogs are built from the same templates as on Windows, placed at
// the template font's dialog base units as Windows has them, so that every
// window has its Windows size; the dialog manager's rules come from the
// layer (platform/dialogmanager/DialogKeys.h and the files beside it). Modal loops nest as
// on Windows: each dialog and message box runs its own, owned by the
// innermost window open, which is disabled meanwhile, and the timers go on
// ticking in every one of them.

#include "platform/WindowsHeaderOrder.h"

#include <QtCore/QObject>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "platform/WindowSystem.h"
#include "platform/dialogmanager/DialogUnits.h"
#include "platform/emulation/DefaultWindowProcedure.h"
#include "platform/emulation/EmulatedWindowSystem.h"
#include "platform/qt/DialogWidget.h"
#include "platform/qt/DrawingQt.h"
#include "platform/qt/NotifyIconsQt.h"
#include "platform/qt/SessionClaim.h"
#include "platform/qt/TimersQt.h"
#include "platform/qt/WindowTableQt.h"

namespace quotamin {

class QtWindowSystem final : public EmulatedWindowSystem,
                             private DialogWidget::Events,
                             private DefaultProcedureHooks {
  public:
    // The dialog templates' font, MS Sans Serif 8 at 96 dots per inch, as
    // Windows measures it; the Qt font of the dialogs matches it.
    static constexpr DialogBaseUnits kBaseUnits = kMsSansSerif8BaseUnits;

    // Runs on the program's QApplication; makes one when there is none yet.
    explicit QtWindowSystem(const ResourceTable& resources);
    ~QtWindowSystem() override;
    QtWindowSystem(const QtWindowSystem&) = delete;
    QtWindowSystem& operator=(const QtWindowSystem&) = delete;

    // Claims the desktop session in the user's runtime directory; true when
    // there is none, since there is then nothing to hold.
    bool ClaimSession() override;
    // Claims `session` in `directory` (SessionClaim.h): false when a copy that
    // runs took this start over, and this one is to end.
    bool ClaimSession(const QString& directory, const QString& session);

    const QtNotifyIcons& NotifyIcons() const { return m_notifyIcons; }
    QtNotifyIcons& NotifyIcons() { return m_notifyIcons; }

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
    // DialogWidget::Events.
    void Paint(WindowHandle dialog, QWidget& widget) override;
    void CloseBox(WindowHandle dialog) override;
    bool DialogKey(WindowHandle dialog, int key) override;
    void Clicked(WindowHandle control) override;
    void ContextMenu(WindowHandle dialog, const QPoint& globalPosition) override;

    // DefaultProcedureHooks.
    Kind KindOf(WindowHandle window) override;
    const std::vector<DialogControl>* ControlsOf(WindowHandle dialog) override;
    DialogControl* ControlState(WindowHandle control) override;
    void Post(std::function<void()> action) override;
    void FillBackground(WindowHandle window, const std::optional<DrawingTarget>& target) override;
    IconHandle SwapIcon(WindowHandle window, bool big, IconHandle icon) override;
    void CheckChanged(WindowHandle button, int check) override;
    void PressButton(WindowHandle button) override;
    // Qt's edits type for themselves.
    void TypeCharacter(WindowHandle, char) override {}

    WindowHandle CreateDialogWindow(const DialogTemplate& dialogTemplate, DialogHost& host,
                                    WindowHandle owner);
    void UpdateSystemMenu(WindowHandle dialog);
    // Puts a new window over its owner's middle, or the screen's.
    void Place(QWidget& widget, WindowHandle owner);
    void ApplyTopmost(const QtWindow& window);
    // Runs the modal loop of `window` until it has ended or is gone.
    void RunLoop(WindowHandle window);
    void DestroyWindow(WindowHandle window);
    void SendCommand(WindowHandle dialog, int id, WindowHandle control);
    void SyncChecks(const QtWindow& dialog);
    void UpdateNameByText(WindowHandle control);

    // The window painted now, and how far its painting has come.
    struct PaintState {
        WindowHandle window{};
        QPainter* painter = nullptr;
        DcHandle dc{};
        bool begun = false;
    };

    // Members in the order they must come into being, and go in reverse.
    int m_argc = 1;
    std::string m_programPath;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> m_ownApplication;
    ResourceTable m_resources;
    QtWindows m_windows;
    QtDrawing m_drawing{[this](WindowHandle window) {
        return m_paint && m_paint->window == window ? m_paint->painter : nullptr;
    }};
    std::optional<PaintState> m_paint;
    QtTimers m_timers;
    QtNotifyIcons m_notifyIcons;
    std::unique_ptr<SessionClaim> m_claim;
    // What the calls this window system posts to itself are tied to.
    QObject m_context;
    DefaultWindowProcedure m_defaults{*this, *this};
};

}  // namespace quotamin
