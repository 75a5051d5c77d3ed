/*
 * Runs the headless window system on top of the emulation. Messages go to a window's DialogHost
 * when it has one, and otherwise to the default window procedure. RunModalDialog and MessageBox
 * must run on the thread Lockstep reports as the UI thread. Each creates its window, opens a
 * ModalScope and pumps turns until EndDialog marks the window ended or it is gone, then destroys
 * it. Input helpers change the window model directly or send WM_COMMAND through the default
 * procedure. Test histories record each dialog's result, each message box and each
 * notification-area call.
 */
#include "platform/headless/WindowSystemHeadless.h"

#include <stdexcept>
#include <utility>

#include "platform/Styles.h"
#include "platform/dialogmanager/ButtonClick.h"
#include "platform/dialogmanager/DialogKeys.h"
#include "platform/dialogmanager/TabOrder.h"

namespace quotamin {

namespace {

// Icons are handed out as this base plus their resource id, so that a test can
// tell which icon a record carries.
constexpr std::uintptr_t kIconHandleBase = 0x10000;

// A backspace removes the last typed character instead of being appended.
constexpr char kBackspace = 0x08;

}  // namespace

HeadlessWindowSystem::HeadlessWindowSystem(ResourceTable resources, std::string programPath)
    : EmulatedWindowSystem(m_raster),
      m_resources(std::move(resources)),
      m_programPath(std::move(programPath)) {}

HeadlessWindowSystem::~HeadlessWindowSystem() {
    m_turns.Stop();
}

// Both modal entry points call this first, so a modal loop is never entered from another thread.
void HeadlessWindowSystem::RequireUiThread() const {
    if (!m_turns.OnUiThread()) {
        throw std::logic_error(
            "headless window system: modal loops run only in code started with Start()");
    }
}

// --- Input ---

void HeadlessWindowSystem::PressKey(WParam key, bool shift) {
    // Only the innermost modal window takes keys. With none open, Find returns null and the key is
    // dropped.
    const WindowHandle top = m_windows.Innermost();
    const WindowModel::Window* window = m_windows.Find(top);
    if (window == nullptr) {
        return;
    }
    if (window->kind == WindowModel::Kind::MessageBox) {
        // A box with one OK button answers Escape with it too.
        if (key == VK_RETURN || key == VK_ESCAPE) {
            // Any other key sent to a message box is ignored.
            SendMessage(top, WM_COMMAND, IDOK, 0);
        }
        return;
    }
    const std::vector<DialogControl>& controls = window->controls;
    const std::optional<std::size_t> focused = m_windows.FocusedControlOf(top);
    // Maps a control index to that control's handle, or a null handle when a command names no
    // control.
    auto windowOf = [&](std::optional<std::size_t> index) {
        return index ? controls[*index].window : WindowHandle{};
    };
    if (key == VK_RETURN) {
        // Enter may yield no command and then does nothing; Escape always yields one. Tab leaves
        // the focus where it is when NextTabStop finds no stop.
        if (const std::optional<KeyCommand> command = EnterCommand(controls, focused)) {
            m_defaults.SendCommand(top, command->id, windowOf(command->control));
        }
    } else if (key == VK_ESCAPE) {
        const KeyCommand command = CancelCommand(controls);
        m_defaults.SendCommand(top, command.id, windowOf(command.control));
    } else if (key == VK_TAB) {
        if (const std::optional<std::size_t> next = NextTabStop(controls, focused, shift)) {
            m_windows.FocusControl(top, *next);
        }
    }
}

// Only marks the window; the next BeginPaint sends WM_ERASEBKGND once and clears the mark. Unknown
// handles are ignored.
void HeadlessWindowSystem::Invalidate(WindowHandle window) {
    if (WindowModel::Window* w = m_windows.Find(window)) {
        w->erasePending = true;
    }
}

// --- Dialogs and message boxes ---

void HeadlessWindowSystem::RunLoop(WindowHandle window) {
    // The loop ends once the window is gone or ended. Each timer turn delivers at most one due
    // timer as WM_TIMER and reports whether it did.
    m_turns.Pump(
        [this, window] {
            const WindowModel::Window* w = m_windows.Find(window);
            return w == nullptr || w->ended;
        },
        [this] {
            const std::optional<TimerInfo> due = m_timers.TakeDue();
            if (due) {
                SendMessage(due->window, WM_TIMER, due->id, 0);
            }
            return due.has_value();
        },
        [this] { m_timers.CatchUp(); });
}

// Returns -1 when the template is missing, and also when the dialog leaves the loop without
// EndDialog having been called.
std::intptr_t HeadlessWindowSystem::RunModalDialog(DialogHost& host, int templateId) {
    RequireUiThread();
    const DialogTemplate* dialogTemplate = m_resources.FindDialog(templateId);
    if (dialogTemplate == nullptr) {
        return -1;
    }
    // Nested dialogs are owned by the modal window below them; the first one has no owner.
    const WindowHandle owner = m_windows.Innermost();
    const WindowHandle handle = m_windows.CreateDialog(*dialogTemplate, host, owner, kBaseUnits);
    const Rect client = ClientRect(*dialogTemplate, kBaseUnits);
    // The client area is sized before any message, so a WM_INITDIALOG handler can already read it.
    m_raster.Resize(handle, client.Width(), client.Height());

    std::intptr_t result = -1;
    {
        ModalScope scope(m_windows, handle, owner);
        const LResult initResult = SendMessage(handle, WM_INITDIALOG, 0, 0);
        WindowModel::Window* opened = m_windows.Find(handle);
        // A handler that ends the dialog during WM_INITDIALOG keeps it hidden and unfocused.
        // RunLoop is still entered, and its end condition already holds.
        if (opened != nullptr && !opened->ended && !m_turns.Stopping()) {
            // True from WM_INITDIALOG asks for the focus on the first tab stop.
            if (initResult != 0) {
                if (const std::optional<std::size_t> first = FirstTabStop(opened->controls)) {
                    m_windows.FocusControl(handle, *first);
                }
            }
            opened->visible = true;
            // Set so that the first BeginPaint erases the background.
            opened->erasePending = true;
            m_windows.SetForeground(handle);
        }
        RunLoop(handle);
        if (WindowModel::Window* ended = m_windows.Find(handle)) {
            if (ended->ended) {
                result = ended->result;
            }
            ended->visible = false;
        }
    }
    // A missing template returned earlier and leaves no entry; every other run is recorded, -1
    // included.
    m_dialogHistory.push_back({templateId, result});
    // Sent while the window still exists, so SendMessage still finds its host. After DestroyWindow
    // they would fall to default processing.
    SendMessage(handle, WM_DESTROY, 0, 0);
    SendMessage(handle, WM_NCDESTROY, 0, 0);
    DestroyWindow(handle);
    return result;
}

// RunLoop's end condition reads this flag. Plain and unknown windows are refused, and a second
// call overwrites the result.
bool HeadlessWindowSystem::EndDialog(WindowHandle dialog, std::intptr_t result) {
    // A message box is a dialog too, and ends the same way.
    WindowModel::Window* window = m_windows.Find(dialog);
    if (window == nullptr || window->kind == WindowModel::Kind::Plain) {
        return false;
    }
    window->ended = true;
    window->result = result;
    return true;
}

int HeadlessWindowSystem::MessageBox(WindowHandle owner, const std::string& text,
                                     const std::string& caption, std::uint32_t type) {
    RequireUiThread();
    const WindowHandle handle = m_windows.CreateMessageBox(owner, text, caption, type);
    // Recorded when the box opens, before its answer is known.
    m_messageBoxHistory.push_back({handle, owner, caption, text, type});
    // A box whose loop ends without EndDialog reports IDOK.
    int result = IDOK;
    {
        ModalScope scope(m_windows, handle, owner);
        m_windows.SetForeground(handle);
        // Focus goes to the box itself, which has no controls to take it.
        m_windows.SetFocus(handle);
        RunLoop(handle);
        if (const WindowModel::Window* box = m_windows.Find(handle); box && box->ended) {
            result = static_cast<int>(box->result);
        }
    }
    DestroyWindow(handle);
    return result;
}

// Control handles are read from the window before the model forgets it, so that their timers are
// killed too.
void HeadlessWindowSystem::DestroyWindow(WindowHandle window) {
    if (const WindowModel::Window* w = m_windows.Find(window)) {
        for (const DialogControl& control : w->controls) {
            m_timers.KillAllOf(control.window);
        }
    }
    m_timers.KillAllOf(window);
    m_raster.Forget(window);
    m_windows.Destroy(window);
}

std::string HeadlessWindowSystem::ApplicationName() {
    return ApplicationNameFromPath(m_programPath);
}

// --- Messages ---

LResult HeadlessWindowSystem::SendMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                                          LParam lParam) {
    // Windows without a host, and handles Find does not know, go to the default procedure.
    const WindowModel::Window* w = m_windows.Find(window);
    if (w != nullptr && w->host != nullptr) {
        return w->host->ReceiveMessage(window, message, wParam, lParam);
    }
    return DefaultProcessing(window, message, wParam, lParam);
}

LResult HeadlessWindowSystem::DefaultProcessing(WindowHandle window, std::uint32_t message,
                                                WParam wParam, LParam lParam) {
    return m_defaults.Process(window, message, wParam, lParam);
}

// --- The default window procedure's hooks ---

DefaultProcedureHooks::Kind HeadlessWindowSystem::KindOf(WindowHandle window) {
    // Checked first, so a control's handle is never classed as a window.
    if (m_windows.Control(window) != nullptr) {
        return Kind::Control;
    }
    const WindowModel::Window* w = m_windows.Find(window);
    if (w == nullptr) {
        return Kind::None;
    }
    switch (w->kind) {
        case WindowModel::Kind::Dialog:
            return Kind::Dialog;
        case WindowModel::Kind::MessageBox:
            return Kind::MessageBox;
        case WindowModel::Kind::Plain:
            break;
    }
    return Kind::Plain;
}

const std::vector<DialogControl>* HeadlessWindowSystem::ControlsOf(WindowHandle dialog) {
    const WindowModel::Window* w = m_windows.Find(dialog);
    return w == nullptr ? nullptr : &w->controls;
}

DialogControl* HeadlessWindowSystem::ControlState(WindowHandle control) {
    return m_windows.Control(control);
}

void HeadlessWindowSystem::Post(std::function<void()> action) {
    m_turns.Post(std::move(action));
}

void HeadlessWindowSystem::FillBackground(WindowHandle window,
                                          const std::optional<DrawingTarget>& target) {
    m_raster.FillBackground(window, target);
}

// Returns the previous icon, or a null icon for an unknown window.
IconHandle HeadlessWindowSystem::SwapIcon(WindowHandle window, bool big, IconHandle icon) {
    WindowModel::Window* w = m_windows.Find(window);
    if (w == nullptr) {
        return IconHandle{};
    }
    return std::exchange(big ? w->bigIcon : w->smallIcon, icon);
}

void HeadlessWindowSystem::PressButton(WindowHandle button) {
    // The button takes the focus when the mouse goes down on it, and changes
    // its state when the mouse comes up.
    const std::optional<WindowModel::ControlRef> ref = m_windows.FindControl(button);
    if (!ref) {
        return;
    }
    m_windows.FocusControl(ref->dialog, ref->index);
    std::vector<DialogControl>& controls = m_windows.Find(ref->dialog)->controls;
    // The focus moves even when ClickButton yields no command. WM_COMMAND is sent only when it
    // does.
    if (ClickButton(controls, ref->index)) {
        m_defaults.SendCommand(ref->dialog, controls[ref->index].id, button);
    }
}

// Edits the text directly, with no message. Unknown handles are ignored.
void HeadlessWindowSystem::TypeCharacter(WindowHandle edit, char character) {
    DialogControl* control = m_windows.Control(edit);
    if (control == nullptr) {
        return;
    }
    if (character == kBackspace) {
        if (!control->text.empty()) {
            control->text.pop_back();
        }
    } else {
        control->text += character;
    }
}

// --- Windows and controls ---

WindowHandle HeadlessWindowSystem::GetDlgItem(WindowHandle dialog, int id) {
    return m_windows.GetDlgItem(dialog, id);
}

std::string HeadlessWindowSystem::GetWindowText(WindowHandle window) {
    return m_windows.Text(window);
}

void HeadlessWindowSystem::SetWindowText(WindowHandle window, const std::string& text) {
    m_windows.SetText(window, text);
}

// Returns the previous visibility. Hiding also clears the foreground if this window held it.
bool HeadlessWindowSystem::ShowWindow(WindowHandle window, int command) {
    WindowModel::Window* w = m_windows.Find(window);
    if (w == nullptr) {
        return false;
    }
    const bool wasVisible = w->visible;
    if (command == SW_HIDE) {
        w->visible = false;
        if (m_windows.Foreground() == window) {
            m_windows.SetForeground(WindowHandle{});
        }
    } else if (command == SW_MINIMIZE) {
        w->visible = true;
        w->iconic = true;
        // Minimizing empties the client area; restoring resizes it, and every pixel reads as
        // unpainted again.
        m_raster.Resize(window, 0, 0);
    } else {
        w->visible = true;
        // Other show commands leave a minimized window minimized.
        if (command == SW_SHOWNORMAL && w->iconic) {
            w->iconic = false;
            if (const DialogTemplate* t = m_resources.FindDialog(w->templateId)) {
                const Rect client = ClientRect(*t, kBaseUnits);
                m_raster.Resize(window, client.Width(), client.Height());
            }
        }
    }
    return wasVisible;
}

bool HeadlessWindowSystem::SetForegroundWindow(WindowHandle window) {
    if (m_windows.Find(window) == nullptr) {
        return false;
    }
    m_windows.SetForeground(window);
    return true;
}

// Returns the previous focus. Controls count as windows here; an unknown handle returns null and
// leaves the focus unchanged.
WindowHandle HeadlessWindowSystem::SetFocus(WindowHandle window) {
    if (!m_windows.Exists(window)) {
        return WindowHandle{};
    }
    const WindowHandle before = m_windows.Focus();
    m_windows.SetFocus(window);
    return before;
}

// Only the topmost flag is kept; position, size and flags are ignored, and other insertAfter
// values change nothing.
bool HeadlessWindowSystem::SetWindowPos(WindowHandle window, WindowHandle insertAfter, int, int,
                                        int, int, std::uint32_t) {
    WindowModel::Window* w = m_windows.Find(window);
    if (w == nullptr) {
        return false;
    }
    if (insertAfter == HWND_TOPMOST) {
        w->topmost = true;
    } else if (insertAfter == HWND_NOTOPMOST) {
        w->topmost = false;
    }
    return true;
}

bool HeadlessWindowSystem::IsIconic(WindowHandle window) {
    const WindowModel::Window* w = m_windows.Find(window);
    return w != nullptr && w->iconic;
}

// A control reports its own rectangle's size; a window reports its raster's.
Rect HeadlessWindowSystem::GetClientRect(WindowHandle window) {
    if (const DialogControl* control = m_windows.Control(window)) {
        return {0, 0, control->rect.Width(), control->rect.Height()};
    }
    return m_raster.ClientRect(window);
}

// Returns 0 for an unknown window; otherwise the value m_timers.Set returns.
std::uintptr_t HeadlessWindowSystem::SetTimer(WindowHandle window, std::uintptr_t id,
                                              std::uint32_t milliseconds) {
    if (!m_windows.Exists(window)) {
        return 0;
    }
    return m_timers.Set(window, id, milliseconds);
}

bool HeadlessWindowSystem::KillTimer(WindowHandle window, std::uintptr_t id) {
    return m_timers.Kill(window, id);
}

// Windows without WS_SYSMENU get no menu. Revert rebuilds the default items and returns a null
// handle.
MenuHandle HeadlessWindowSystem::GetSystemMenu(WindowHandle window, bool revert) {
    WindowModel::Window* w = m_windows.Find(window);
    if (w == nullptr || (w->style & WS_SYSMENU) == 0) {
        return MenuHandle{};
    }
    if (revert) {
        w->systemMenu = DefaultSystemMenu(w->style);
        return MenuHandle{};
    }
    // A window's menu is known by the window's own handle.
    return static_cast<MenuHandle>(static_cast<std::uintptr_t>(window));
}

bool HeadlessWindowSystem::AppendMenu(MenuHandle menu, std::uint32_t flags, std::uintptr_t id,
                                      const std::string& text) {
    WindowModel::Window* w =
        m_windows.Find(static_cast<WindowHandle>(static_cast<std::uintptr_t>(menu)));
    if (w == nullptr) {
        return false;
    }
    // Separators are stored with empty text.
    w->systemMenu.push_back({flags, id, (flags & MF_SEPARATOR) != 0 ? std::string() : text});
    return true;
}

// --- Resources ---

std::string HeadlessWindowSystem::LoadString(int resourceId) {
    // A missing string gives an empty string.
    auto found = m_resources.strings.find(resourceId);
    return found == m_resources.strings.end() ? std::string() : found->second;
}

IconHandle HeadlessWindowSystem::LoadIcon(int resourceId) {
    if (!m_resources.HasIcon(resourceId)) {
        return IconHandle{};
    }
    // For example, icon resource 5 gets handle 0x10005. A missing icon gives a null handle.
    return static_cast<IconHandle>(kIconHandleBase + static_cast<std::uintptr_t>(resourceId));
}

BitmapHandle HeadlessWindowSystem::LoadBitmap(int resourceId) {
    const BitmapResource* resource = m_resources.FindBitmap(resourceId);
    if (resource == nullptr) {
        return BitmapHandle{};
    }
    // The emulation hands out the handle, and the raster's pixels are keyed to it.
    const BitmapHandle bitmap = AddBitmap(resource->width, resource->height);
    m_raster.AddBitmap(bitmap, resourceId, resource->width, resource->height);
    return bitmap;
}

int HeadlessWindowSystem::GetSystemMetrics(int index) {
    // Only the icon size is known; every other metric is 0.
    return index == SM_CXICON || index == SM_CYICON ? Raster::kIconSize : 0;
}

// --- Drawing ---

DcHandle HeadlessWindowSystem::BeginPaint(WindowHandle window) {
    WindowModel::Window* w = m_windows.Find(window);
    if (w == nullptr) {
        return DcHandle{};
    }
    // WM_ERASEBKGND carries the context in wParam and is sent at most once per invalidation.
    const DcHandle dc = OpenWindowContext(window);
    if (w->erasePending) {
        w->erasePending = false;
        SendMessage(window, WM_ERASEBKGND, static_cast<WParam>(dc), 0);
    }
    return dc;
}

void HeadlessWindowSystem::EndPaint(WindowHandle, DcHandle dc) {
    CloseWindowContext(dc);
}

// --- The notification area ---

bool HeadlessWindowSystem::ShellNotifyIcon(std::uint32_t message, const NotifyIconData& data) {
    m_notifyIconCalls.push_back({message, data});
    // Every call is logged, even one refused by m_refuseNotifyIcon, which then fails without
    // applying it.
    return !m_refuseNotifyIcon && m_notifyIcons.Apply(message, data);
}

}  // namespace quotamin
