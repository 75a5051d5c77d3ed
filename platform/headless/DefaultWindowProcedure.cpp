/*
 * The headless backend's default window procedure, working directly on its WindowModel: Process
 * hands a control's messages to ProcessControl and handles dialogs, message boxes and plain
 * windows itself, with erasing drawn by the Raster and Cancel posted through the Lockstep.
 * ProcessControl also serves every window's text messages. PressKey stands in for the keyboard,
 * turning Enter, Escape and Tab on the innermost window into commands or focus moves, and a
 * message box ends by marking its model entry rather than calling EndDialog.
 */
#include "platform/headless/DefaultWindowProcedure.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Styles.h"
#include "platform/dialogmanager/ButtonClick.h"
#include "platform/dialogmanager/DialogKeys.h"
#include "platform/dialogmanager/TabOrder.h"

namespace quotamin {

namespace {

// The backspace character, as WM_CHAR carries it.
constexpr WParam kBackspace = 0x08;

}  // namespace

DefaultWindowProcedure::DefaultWindowProcedure(EmulatedWindowSystem& sender, WindowModel& windows,
                                               Raster& raster, Lockstep& turns)
    : m_sender(sender), m_windows(windows), m_raster(raster), m_turns(turns) {}

LResult DefaultWindowProcedure::Process(WindowHandle window, std::uint32_t message, WParam wParam,
                                        LParam lParam) {
    // A control is recognised first, so its messages never reach the window cases below.
    if (m_windows.Control(window) != nullptr) {
        return ProcessControl(window, message, wParam, lParam);
    }
    WindowModel::Window* w = m_windows.Find(window);
    if (w == nullptr) {
        return 0;
    }
    switch (message) {
        case WM_ERASEBKGND:
            m_raster.FillBackground(window, m_sender.TargetOf(static_cast<DcHandle>(wParam)));
            return 1;
        case WM_PAINT:
            m_sender.EndPaint(window, m_sender.BeginPaint(window));
            return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    m_sender.SendMessage(window, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    m_sender.ShowWindow(window, SW_MINIMIZE);
                    break;
                case SC_RESTORE:
                    m_sender.ShowWindow(window, SW_SHOWNORMAL);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_CLOSE:
            // Only a dialog posts Cancel; closing a message box or a plain window here does
            // nothing more.
            if (w->kind == WindowModel::Kind::Dialog) {
                // The dialog manager posts Cancel; it arrives once the loop is idle.
                m_turns.Post([this, window] {
                    // The dialog is looked up again when the post runs, since it may be gone by
                    // then.
                    if (const WindowModel::Window* open = m_windows.Find(window)) {
                        const KeyCommand command = CancelCommand(open->controls);
                        SendCommand(window, command.id,
                                    command.control ? open->controls[*command.control].window
                                                    : WindowHandle{});
                    }
                });
            }
            return 0;
        case WM_COMMAND:
            if (w->kind == WindowModel::Kind::MessageBox) {
                // The box is marked as ended, with the command id as its result; nothing is
                // destroyed here.
                w->ended = true;
                w->result = LOWORD(wParam);
            }
            return 0;
        case WM_SETICON: {
            // Any wParam other than ICON_BIG picks the small icon; the old handle is returned,
            // which is what WM_SETICON answers.
            IconHandle& slot = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
            return static_cast<LResult>(std::exchange(slot, static_cast<IconHandle>(lParam)));
        }
        case WM_SETTEXT:
        case WM_GETTEXT:
            // A non-control window arrives here with no control state, and only the text cases,
            // which do not use it, apply.
            return ProcessControl(window, message, wParam, lParam);
        default:
            return 0;
    }
}

// What a control's own window procedure does; also the text messages of any window.
LResult DefaultWindowProcedure::ProcessControl(WindowHandle window, std::uint32_t message,
                                               WParam wParam, LParam lParam) {
    DialogControl* control = m_windows.Control(window);
    switch (message) {
        case WM_SETTEXT:
            m_windows.SetText(window, reinterpret_cast<const char*>(lParam));
            return 1;
        case WM_GETTEXT: {
            if (wParam == 0) {
                return 0;
            }
            const std::string text = m_windows.Text(window);
            // One byte stays free for the terminator: copying "Cancel" into a buffer of 4 gives
            // "Can" and returns 3.
            const std::size_t length = std::min<std::size_t>(text.size(), wParam - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), text.data(), length);
            reinterpret_cast<char*>(lParam)[length] = '\0';
            return static_cast<LResult>(length);
        }
        case BM_GETCHECK:
            return control != nullptr && control->kind == ControlKind::Button ? control->check : 0;
        case BM_SETCHECK:
            if (control != nullptr && control->kind == ControlKind::Button) {
                control->check = static_cast<int>(wParam);
            }
            return 0;
        case BM_CLICK: {
            if (control == nullptr || control->kind != ControlKind::Button) {
                return 0;
            }
            // The button takes the focus when the mouse goes down on it, and
            // changes its state when the mouse comes up.
            const WindowModel::ControlRef ref = *m_windows.FindControl(window);
            m_windows.FocusControl(ref.dialog, ref.index);
            // Focus moves before the click, just as mouse down comes before mouse up; WM_COMMAND
            // goes out only when ClickButton returns true.
            if (ClickButton(m_windows.Find(ref.dialog)->controls, ref.index)) {
                SendCommand(ref.dialog, control->id, window);
            }
            return 0;
        }
        case WM_CHAR:
            // An edit control takes what is typed, unless it is read-only.
            if (control != nullptr && control->kind == ControlKind::Edit &&
                (control->style & ES_READONLY) == 0) {
                // Backspace drops the last character and does nothing on empty text; every other
                // code is appended as one char.
                if (wParam == kBackspace) {
                    if (!control->text.empty()) {
                        control->text.pop_back();
                    }
                } else {
                    control->text += static_cast<char>(wParam);
                }
            }
            return 0;
        default:
            return 0;
    }
}

// Acts only on the innermost window; keys other than Return, Escape and Tab are ignored, and shift
// matters only for Tab.
void DefaultWindowProcedure::PressKey(WParam key, bool shift) {
    const WindowHandle top = m_windows.Innermost();
    const WindowModel::Window* window = m_windows.Find(top);
    if (window == nullptr) {
        return;
    }
    if (window->kind == WindowModel::Kind::MessageBox) {
        // A box with one OK button answers Escape with it too.
        if (key == VK_RETURN || key == VK_ESCAPE) {
            // With wParam IDOK and lParam null, the box ends with IDOK for Escape as well.
            m_sender.SendMessage(top, WM_COMMAND, IDOK, 0);
        }
        return;
    }
    const std::vector<DialogControl>& controls = window->controls;
    const std::optional<std::size_t> focused = m_windows.FocusedControlOf(top);
    auto windowOf = [&](std::optional<std::size_t> index) {
        return index ? controls[*index].window : WindowHandle{};
    };
    if (key == VK_RETURN) {
        // EnterCommand may find no command, and then nothing is sent.
        if (const std::optional<KeyCommand> command = EnterCommand(controls, focused)) {
            SendCommand(top, command->id, windowOf(command->control));
        }
    } else if (key == VK_ESCAPE) {
        // Escape always sends a command, whatever has the focus.
        const KeyCommand command = CancelCommand(controls);
        SendCommand(top, command.id, windowOf(command.control));
    } else if (key == VK_TAB) {
        // With nothing focused this starts at the first tab stop, or the last one with shift; with
        // no tab stop at all the focus stays where it is.
        if (const std::optional<std::size_t> next = NextTabStop(controls, focused, shift)) {
            m_windows.FocusControl(top, *next);
        }
    }
}

void DefaultWindowProcedure::SendCommand(WindowHandle dialog, int id, WindowHandle control) {
    // Same WM_COMMAND form as a button's click: the id and BN_CLICKED in wParam, and the control
    // handle in lParam.
    m_sender.SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), BN_CLICKED),
                         static_cast<LParam>(control));
}

}  // namespace quotamin
