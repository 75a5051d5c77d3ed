/*
 * Shared default window procedure for the emulating backends: Process asks the hooks what kind a
 * window is, hands controls to ProcessControl, handles dialog, message-box and plain-window
 * messages itself, and routes text messages of both to ProcessText. Messages it raises go back
 * through the window system, while state the backends keep differently, such as icons, checks,
 * clicks and typing, is read or changed only through the hooks.
 */
#include "platform/emulation/DefaultWindowProcedure.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Styles.h"
#include "platform/dialogmanager/DialogKeys.h"

namespace quotamin {

LResult DefaultWindowProcedure::Process(WindowHandle window, std::uint32_t message, WParam wParam,
                                        LParam lParam) {
    const DefaultProcedureHooks::Kind kind = m_hooks.KindOf(window);
    switch (kind) {
        case DefaultProcedureHooks::Kind::None:
            // An unknown or vanished window gets 0 for every message.
            return 0;
        case DefaultProcedureHooks::Kind::Control:
            return ProcessControl(window, message, wParam, lParam);
        default:
            break;
    }
    switch (message) {
        // Not WM_ICONERASEBKGND: Windows fills a minimised window's icon with
        // its class's background brush, and the dialog class has none.
        case WM_ERASEBKGND:
            // A wParam that is no context reaches the hook as an empty target; returning 1 tells
            // the sender the background is erased.
            m_hooks.FillBackground(window, m_sender.TargetOf(static_cast<DcHandle>(wParam)));
            return 1;
        case WM_PAINT:
            // Nothing is painted here, but BeginPaint and EndPaint are still paired so the paint
            // request counts as handled.
            m_sender.EndPaint(window, m_sender.BeginPaint(window));
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command belong to the system, so they are masked off
            // before matching.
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
                    break;  // the window manager moves, sizes and maximises
            }
            return 0;
        case WM_CLOSE:
            // The dialog manager posts Cancel; it arrives once the loop is
            // idle. A message box is a dialog too: with only an OK button it
            // ends with IDCANCEL all the same, as Wine's does.
            if (kind == DefaultProcedureHooks::Kind::Dialog ||
                kind == DefaultProcedureHooks::Kind::MessageBox) {
                m_hooks.Post([this, window] {
                    // The dialog is looked up again when the post runs, because it may be gone by
                    // then; a null list means nothing is sent.
                    if (const std::vector<DialogControl>* controls = m_hooks.ControlsOf(window)) {
                        const KeyCommand command = CancelCommand(*controls);
                        SendCommand(window, command.id,
                                    command.control ? (*controls)[*command.control].window
                                                    : WindowHandle{});
                    }
                });
            }
            return 0;
        case WM_COMMAND:
            if (kind == DefaultProcedureHooks::Kind::MessageBox) {
                // The message box ends with the command's id, which is the low word of wParam.
                m_sender.EndDialog(window, LOWORD(wParam));
            }
            return 0;
        case WM_SETICON:
            // The previous icon of that size is returned, which is what WM_SETICON answers.
            return static_cast<LResult>(
                m_hooks.SwapIcon(window, wParam == ICON_BIG, static_cast<IconHandle>(lParam)));
        case WM_SETTEXT:
        case WM_GETTEXT:
            return ProcessText(window, message, wParam, lParam);
        default:
            return 0;
    }
}

// What a control's own window procedure does.
LResult DefaultWindowProcedure::ProcessControl(WindowHandle window, std::uint32_t message,
                                               WParam wParam, LParam lParam) {
    DialogControl* control = m_hooks.ControlState(window);
    if (control == nullptr) {
        return 0;
    }
    const bool button = control->kind == ControlKind::Button;
    switch (message) {
        case WM_SETTEXT:
        case WM_GETTEXT:
            return ProcessText(window, message, wParam, lParam);
        case BM_GETCHECK:
            return button ? control->check : 0;
        case BM_SETCHECK:
            if (button) {
                // The value is stored exactly as wParam gives it and reported to the backend, for
                // example BST_CHECKED as 1.
                control->check = static_cast<int>(wParam);
                m_hooks.CheckChanged(window, control->check);
            }
            return 0;
        case BM_CLICK:
            if (button) {
                m_hooks.PressButton(window);
            }
            return 0;
        case WM_CHAR:
            // An edit control takes what is typed, unless it is read-only.
            if (control->kind == ControlKind::Edit && (control->style & ES_READONLY) == 0) {
                m_hooks.TypeCharacter(window, static_cast<char>(wParam));
            }
            return 0;
        default:
            return 0;
    }
}

// The text messages, of any window.
LResult DefaultWindowProcedure::ProcessText(WindowHandle window, std::uint32_t message,
                                            WParam wParam, LParam lParam) {
    if (message == WM_SETTEXT) {
        m_sender.SetWindowText(window, reinterpret_cast<const char*>(lParam));
        return 1;
    }
    // A zero-size buffer gets nothing, not even a terminator.
    if (wParam == 0) {
        return 0;
    }
    const std::string text = m_sender.GetWindowText(window);
    // One byte is kept for the terminator: text "Cancel" copied into a buffer of 4 gives "Can" and
    // returns 3.
    const std::size_t length = std::min<std::size_t>(text.size(), wParam - 1);
    std::memcpy(reinterpret_cast<char*>(lParam), text.data(), length);
    reinterpret_cast<char*>(lParam)[length] = '\0';
    return static_cast<LResult>(length);
}

void DefaultWindowProcedure::SendCommand(WindowHandle dialog, int id, WindowHandle control) {
    // The command id goes in the low word and BN_CLICKED in the high word; lParam is the control,
    // or null when a key's command has none.
    m_sender.SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), BN_CLICKED),
                         static_cast<LParam>(control));
}

}  // namespace quotamin
