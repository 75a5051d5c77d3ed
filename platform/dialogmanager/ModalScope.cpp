/*
 * Brackets a modal loop as a scoped object: the constructor records the focus and foreground and
 * disables an enabled owner, and the destructor undoes that, so its lifetime must span exactly the
 * loop.
 */
#include "platform/dialogmanager/ModalScope.h"

namespace quotamin {

ModalScope::ModalScope(ModalWindows& windows, WindowHandle window, WindowHandle owner)
    : m_windows(windows),
      m_window(window),
      m_owner(owner),
      m_disabledOwner(windows.Exists(owner) && windows.IsEnabled(owner)),
      m_focusBefore(windows.Focus()),
      m_foregroundBefore(windows.Foreground()) {
    // Only an owner that this scope itself disabled is enabled again on exit.
    if (m_disabledOwner) {
        m_windows.Enable(m_owner, false);
    }
}

ModalScope::~ModalScope() {
    if (m_disabledOwner && m_windows.Exists(m_owner)) {
        m_windows.Enable(m_owner, true);
    }
    const WindowHandle foreground = m_windows.Foreground();
    // The foreground moves only when the modal window still holds it or no window does.
    if (foreground == m_window || foreground == WindowHandle{}) {
        if (m_windows.Exists(m_owner)) {
            m_windows.SetForeground(m_owner);
        } else if (m_windows.Exists(m_foregroundBefore)) {
            m_windows.SetForeground(m_foregroundBefore);
        } else {
            m_windows.SetForeground(WindowHandle{});
        }
    }
    m_windows.SetFocus(m_windows.Exists(m_focusBefore) ? m_focusBefore : m_owner);
}

}  // namespace quotamin
