#pragma once
// What the backends that emulate Win32 do with a message that a window leaves
// to the system: the default window procedure, the dialog manager's part of
// it (WM_CLOSE becomes Cancel, a message box ends on its command) and the
// controls' own procedures (text, checks, clicks, typed characters). Written
// once by Win32's rules; where the backends truly differ (how a window is
// kept, drawn on, clicked) they answer through their hooks.

#include "platform/WindowsHeaderOrder.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/WindowSystem.h"
#include "platform/dialogmanager/DialogControl.h"
#include "platform/emulation/EmulatedWindowSystem.h"

namespace quotamin {

class DefaultProcedureHooks {
  public:
    enum class Kind { None, Dialog, MessageBox, Control, Plain };

    // None for a handle the backend does not know (or whose widget is gone).
    virtual Kind KindOf(WindowHandle window) = 0;
    // A dialog's controls in template order (a message box has none); null
    // for any other window.
    virtual const std::vector<DialogControl>* ControlsOf(WindowHandle dialog) = 0;
    // A control's state as the dialog manager's rules see it.
    virtual DialogControl* ControlState(WindowHandle control) = 0;
    // Runs `action` once the modal loop is idle, as a posted message arrives.
    virtual void Post(std::function<void()> action) = 0;
    // Fills the window's client area on `target` (none: the handle was no
    // context) with the dialog background.
    virtual void FillBackground(WindowHandle window,
                                const std::optional<DrawingTarget>& target) = 0;
    // Sets the window's big or small icon; gives the one it had.
    virtual IconHandle SwapIcon(WindowHandle window, bool big, IconHandle icon) = 0;
    // The button's check has been set: a backend that draws it shows it.
    virtual void CheckChanged(WindowHandle button, int check) = 0;
    // Clicks the button as the mouse does: it takes the focus, changes its
    // state and tells its dialog.
    virtual void PressButton(WindowHandle button) = 0;
    // A character typed into an edit control that is not read-only; a
    // backend whose edits are real widgets has them type for themselves.
    virtual void TypeCharacter(WindowHandle edit, char character) = 0;

  protected:
    ~DefaultProcedureHooks() = default;
};

class DefaultWindowProcedure {
  public:
    // Messages it sends on go through `sender`, the window system it serves.
    DefaultWindowProcedure(EmulatedWindowSystem& sender, DefaultProcedureHooks& hooks)
        : m_sender(sender), m_hooks(hooks) {}

    LResult Process(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
    // The WM_COMMAND a button's click or a dialog key sends its dialog.
    void SendCommand(WindowHandle dialog, int id, WindowHandle control);

  private:
    LResult ProcessControl(WindowHandle control, std::uint32_t message, WParam wParam,
                           LParam lParam);
    LResult ProcessText(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

    EmulatedWindowSystem& m_sender;
    DefaultProcedureHooks& m_hooks;
};

}  // namespace quotamin
