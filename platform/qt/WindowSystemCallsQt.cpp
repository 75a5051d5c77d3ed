/*
 * Maps the program's Windows-style calls onto the registry of QtWindow entries and their Qt
 * widgets. Messages go to a window's DialogHost, or to the default procedure when it has none.
 * Text, checks, icons, visibility and the topmost state are written both to the entry and to its
 * widget. A dialog's system menu is addressed by the dialog's own handle. Timers go to QtTimers
 * and notification icons to QtNotifyIcons. Painting works only inside the paint event that Paint
 * sets up.
 */
#include "platform/qt/WindowSystemQt.h"

#include <QtGui/QWindow>
#include <QtWidgets/QAbstractButton>

#include "platform/Styles.h"
#include "platform/dialogmanager/ControlLabel.h"
#include "platform/qt/AnsiText.h"
#include "platform/qt/ControlsQt.h"

namespace quotamin {

namespace {

// The single size reported for both SM_CXICON and SM_CYICON; every other metric is 0.
constexpr int kIconPixels = 32;

}  // namespace

// --- Messages ---

LResult QtWindowSystem::SendMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                                    LParam lParam) {
    // Unknown handles, and windows added without a host (controls and message boxes in this code),
    // fall through to the default procedure.
    const QtWindow* w = m_windows.Find(window);
    if (w != nullptr && w->host != nullptr) {
        return w->host->ReceiveMessage(window, message, wParam, lParam);
    }
    return DefaultProcessing(window, message, wParam, lParam);
}

LResult QtWindowSystem::DefaultProcessing(WindowHandle window, std::uint32_t message, WParam wParam,
                                          LParam lParam) {
    return m_defaults.Process(window, message, wParam, lParam);
}

// --- The default window procedure's hooks ---

DefaultProcedureHooks::Kind QtWindowSystem::KindOf(WindowHandle window) {
    const QtWindow* w = m_windows.Find(window);
    // A handle that is unknown or has no widget counts as no window at all.
    if (w == nullptr || !w->widget) {
        return Kind::None;
    }
    switch (w->kind) {
        case QtWindow::Kind::Dialog:
            return Kind::Dialog;
        case QtWindow::Kind::MessageBox:
            return Kind::MessageBox;
        case QtWindow::Kind::Control:
            break;
    }
    return Kind::Control;
}

const std::vector<DialogControl>* QtWindowSystem::ControlsOf(WindowHandle dialog) {
    const QtWindow* w = m_windows.Find(dialog);
    // Points into the dialog's registry entry. A handle that is not a dialog still gets that
    // window's controls vector rather than null.
    return w == nullptr ? nullptr : &w->controls;
}

DialogControl* QtWindowSystem::ControlState(WindowHandle control) {
    // Only a handle that still has a widget yields its control state.
    return m_windows.Widget(control) == nullptr ? nullptr : m_windows.Control(control);
}

void QtWindowSystem::Post(std::function<void()> action) {
    // Tied to m_context, so the action runs from the event loop after the current handler returns,
    // never inside it.
    QMetaObject::invokeMethod(&m_context, std::move(action), Qt::QueuedConnection);
}

void QtWindowSystem::FillBackground(WindowHandle window,
                                    const std::optional<DrawingTarget>& target) {
    // Without a drawing target, or for an unknown window, nothing is filled. Otherwise the whole
    // client rectangle is filled with the widget palette's Window colour.
    if (const QWidget* widget = m_windows.Widget(window); widget != nullptr && target) {
        m_drawing.Fill(*target, GetClientRect(window), widget->palette().color(QPalette::Window));
    }
}

IconHandle QtWindowSystem::SwapIcon(WindowHandle window, bool big, IconHandle icon) {
    QtWindow* w = m_windows.Find(window);
    if (w == nullptr || !w->widget) {
        return IconHandle{};
    }
    // The old icon of the chosen slot is returned as Windows does. The big icon wins for display,
    // then the small one, then the application's icon. For example, with only a small icon set it
    // is shown; once a big one is set that one is shown; clearing the big one shows the small one
    // again.
    const IconHandle before = std::exchange(big ? w->bigIcon : w->smallIcon, icon);
    const IconHandle shown = w->bigIcon != IconHandle{} ? w->bigIcon : w->smallIcon;
    w->widget->setWindowIcon(shown != IconHandle{} ? m_drawing.Icon(shown)
                                                   : QApplication::windowIcon());
    return before;
}

void QtWindowSystem::CheckChanged(WindowHandle button, int check) {
    if (QWidget* widget = m_windows.Widget(button)) {
        ShowCheck(*widget, check);
    }
}

void QtWindowSystem::PressButton(WindowHandle button) {
    // As the mouse does it: the button takes the focus, then is clicked, and
    // its widget's signal brings the click to the dialog manager (Clicked).
    if (auto* widget = qobject_cast<QAbstractButton*>(m_windows.Widget(button));
        widget && widget->isEnabled()) {
        // Focus comes first, so the dialog's focused control is the button by the time the click's
        // command is handled.
        widget->setFocus(Qt::MouseFocusReason);
        widget->click();
    }
}

// --- Windows and controls ---

WindowHandle QtWindowSystem::GetDlgItem(WindowHandle dialog, int id) {
    // Only dialogs have items. The search is linear in template order, so with duplicate IDs the
    // first control wins, and a miss gives the empty handle.
    if (const QtWindow* w = m_windows.Find(dialog);
        w != nullptr && w->kind == QtWindow::Kind::Dialog) {
        for (const DialogControl& control : w->controls) {
            if (control.id == id) {
                return control.window;
            }
        }
    }
    return WindowHandle{};
}

std::string QtWindowSystem::GetWindowText(WindowHandle window) {
    const QtWindow* w = m_windows.Find(window);
    if (w == nullptr || !w->widget) {
        return {};
    }
    // Controls report their content, while dialogs and message boxes report their title, converted
    // to ANSI.
    return ToAnsi(w->kind == QtWindow::Kind::Control ? ControlText(*w->widget)
                                                     : w->widget->windowTitle());
}

void QtWindowSystem::SetWindowText(WindowHandle window, const std::string& text) {
    const QtWindow* w = m_windows.Find(window);
    if (w == nullptr || !w->widget) {
        return;
    }
    if (w->kind != QtWindow::Kind::Control) {
        w->widget->setWindowTitle(FromAnsi(text));
        return;
    }
    // The stored text is updated too, so the dialog manager's state and the widget agree.
    if (DialogControl* control = m_windows.Control(window)) {
        control->text = text;
    }
    SetControlText(*w->widget, FromAnsi(text));
    UpdateNameByText(window);
}

void QtWindowSystem::UpdateNameByText(WindowHandle control) {
    const QtWindow* w = m_windows.Find(control);
    const QtWindow* dialog = w == nullptr ? nullptr : m_windows.Find(w->dialog);
    // A control that a label names keeps that name. Otherwise its own text becomes the name, one
    // line per line break, so "Line one\r\nLine two" reads "Line one Line two".
    if (dialog != nullptr && w->widget && !AccessibleName(dialog->controls, w->index)) {
        w->widget->setAccessibleName(
            ControlText(*w->widget).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    }
}

bool QtWindowSystem::ShowWindow(WindowHandle window, int command) {
    QtWindow* w = m_windows.Find(window);
    if (w == nullptr || !w->widget) {
        return false;
    }
    QWidget& widget = *w->widget;
    // The return value is the visibility before the call, as Windows' ShowWindow reports it.
    const bool wasVisible = widget.isVisible();
    switch (command) {
        case SW_HIDE:
            widget.hide();
            // A hidden window can no longer stay the foreground window.
            m_windows.ForgetForeground(window);
            break;
        case SW_MINIMIZE:
            widget.showMinimized();
            break;
        case SW_SHOW:
            widget.show();
            break;
        // Any command other than those three is treated as SW_SHOWNORMAL.
        default:
            // SW_SHOWNORMAL: shown, and restored when minimised.
            if (widget.isMinimized()) {
                widget.showNormal();
            } else {
                widget.show();
            }
            break;
    }
    if (command != SW_HIDE) {
        // Showing may have just created or re-shown the native window, so the stored topmost state
        // is applied again. ApplyTopmost only writes when the flag differs.
        ApplyTopmost(*w);
    }
    return wasVisible;
}

void QtWindowSystem::ApplyTopmost(const QtWindow& window) {
    // On the native window only: changing a widget's flags hides it. And only
    // when it changes: setting a window's flags on X11 stops its activation.
    QWindow* native = window.kind == QtWindow::Kind::Dialog && window.widget
                          ? window.widget->windowHandle()
                          : nullptr;
    // Only dialogs carry a topmost state, and a widget without a native window is skipped.
    if (native != nullptr && native->flags().testFlag(Qt::WindowStaysOnTopHint) != window.topmost) {
        native->setFlag(Qt::WindowStaysOnTopHint, window.topmost);
    }
}

bool QtWindowSystem::SetForegroundWindow(WindowHandle window) {
    if (!m_windows.Exists(window)) {
        return false;
    }
    m_windows.SetForeground(window);
    return true;
}

WindowHandle QtWindowSystem::SetFocus(WindowHandle window) {
    if (!m_windows.Exists(window)) {
        return WindowHandle{};
    }
    // The handle that had the focus before is returned, or the empty handle for an unknown window.
    const WindowHandle before = m_windows.Focus();
    m_windows.SetFocus(window);
    return before;
}

bool QtWindowSystem::SetWindowPos(WindowHandle window, WindowHandle insertAfter, int, int, int, int,
                                  std::uint32_t) {
    QtWindow* w = m_windows.Find(window);
    // The coordinates, size and flags are ignored. Any other insertAfter value succeeds without
    // changing anything.
    if (w == nullptr || w->kind != QtWindow::Kind::Dialog) {
        return false;
    }
    // The program only puts windows on top or takes them off it; where they
    // are and how large is the window manager's business.
    if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        w->topmost = insertAfter == HWND_TOPMOST;
        ApplyTopmost(*w);
    }
    return true;
}

bool QtWindowSystem::IsIconic(WindowHandle window) {
    const QWidget* widget = m_windows.Widget(window);
    return widget != nullptr && widget->isMinimized();
}

Rect QtWindowSystem::GetClientRect(WindowHandle window) {
    const QWidget* widget = m_windows.Widget(window);
    // The client area always starts at the origin and is the widget's size; an unknown window gets
    // an empty rectangle.
    return widget == nullptr ? Rect{} : Rect{0, 0, widget->width(), widget->height()};
}

// --- Timers ---

std::uintptr_t QtWindowSystem::SetTimer(WindowHandle window, std::uintptr_t id,
                                        std::uint32_t milliseconds) {
    // QtTimers::Set returns the id, so success returns the caller's id and an unknown window
    // returns 0.
    return m_windows.Exists(window) ? m_timers.Set(window, id, milliseconds) : 0;
}

bool QtWindowSystem::KillTimer(WindowHandle window, std::uintptr_t id) {
    // The window is not checked here. The result says only whether a timer of that pair existed.
    return m_timers.Kill(window, id);
}

// --- The system menu ---

MenuHandle QtWindowSystem::GetSystemMenu(WindowHandle window, bool revert) {
    QtWindow* w = m_windows.Find(window);
    // Only dialogs whose style has WS_SYSMENU have a system menu.
    if (w == nullptr || w->kind != QtWindow::Kind::Dialog || (w->style & WS_SYSMENU) == 0) {
        return MenuHandle{};
    }
    // Reverting rebuilds the default entries for the window's style and returns the empty handle,
    // as Windows does for bRevert.
    if (revert) {
        w->systemMenu = DefaultSystemMenu(w->style);
        UpdateSystemMenu(window);
        return MenuHandle{};
    }
    // A window's menu is known by the window's own handle.
    return static_cast<MenuHandle>(static_cast<std::uintptr_t>(window));
}

bool QtWindowSystem::AppendMenu(MenuHandle menu, std::uint32_t flags, std::uintptr_t id,
                                const std::string& text) {
    // The reverse of GetSystemMenu's conversion: a menu handle is a dialog's window handle.
    const auto window = static_cast<WindowHandle>(static_cast<std::uintptr_t>(menu));
    QtWindow* w = m_windows.Find(window);
    if (w == nullptr || w->kind != QtWindow::Kind::Dialog) {
        return false;
    }
    // Separators keep no text, whatever the caller passed.
    w->systemMenu.push_back({flags, id, (flags & MF_SEPARATOR) != 0 ? std::string() : text});
    UpdateSystemMenu(window);
    return true;
}

// --- Resources and drawing ---

std::string QtWindowSystem::LoadString(int resourceId) {
    auto found = m_resources.strings.find(resourceId);
    // An unknown string ID gives an empty string.
    return found == m_resources.strings.end() ? std::string() : found->second;
}

IconHandle QtWindowSystem::LoadIcon(int resourceId) {
    return m_drawing.LoadIcon(resourceId);
}

BitmapHandle QtWindowSystem::LoadBitmap(int resourceId) {
    QImage image = QtDrawing::LoadImage(resourceId);
    if (image.isNull()) {
        return BitmapHandle{};
    }
    // The handle is registered with the image's size before the drawing side receives the image
    // itself. A null image gives the empty handle.
    const BitmapHandle bitmap = AddBitmap(image.width(), image.height());
    m_drawing.AddBitmap(bitmap, std::move(image));
    return bitmap;
}

int QtWindowSystem::GetSystemMetrics(int index) {
    // Only the two icon metrics are known.
    return index == SM_CXICON || index == SM_CYICON ? kIconPixels : 0;
}

DcHandle QtWindowSystem::BeginPaint(WindowHandle window) {
    // Outside the window's paint event there is nothing to paint, as on
    // Windows, whose BeginPaint then gives an empty region.
    if (!m_paint || m_paint->window != window || !m_windows.Exists(window)) {
        return DcHandle{};
    }
    const DcHandle dc = OpenWindowContext(window);
    // std::exchange marks the paint as begun and returns the old flag, so WM_ERASEBKGND, with the
    // DC as wParam, is sent only at the first BeginPaint of a paint event.
    if (!std::exchange(m_paint->begun, true)) {
        SendMessage(window, WM_ERASEBKGND, static_cast<WParam>(dc), 0);
    }
    return dc;
}

void QtWindowSystem::EndPaint(WindowHandle, DcHandle dc) {
    // The window is not needed; closing the DC ends the paint.
    CloseWindowContext(dc);
}

// --- The notification area ---

bool QtWindowSystem::ShellNotifyIcon(std::uint32_t message, const NotifyIconData& data) {
    // Adding, changing and removing icons is left to QtNotifyIcons.
    return m_notifyIcons.Apply(message, data);
}

}  // namespace quotamin
