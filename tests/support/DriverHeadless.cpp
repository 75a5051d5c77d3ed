/*
 * Carries out the driver's actions and queries over the headless window system. Each action first
 * checks, on the test's thread, that a user could do it now, using TopWindow, TopDialog,
 * TopControl and Require, and throws a std::logic_error built by Misuse when not. Only then does
 * it hand the work to the turns' RunOnUi, so the code under test gets the message on its own
 * thread. Queries, SetClientSize and Minimize read or change the models directly without taking a
 * turn. A MessageBoxView keeps a pointer back to its driver, so its PressOk goes through
 * PressMessageBoxOk and gets the same checks.
 */
#include "tests/support/DriverHeadless.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Styles.h"

namespace quotamin::testing {

namespace {

// Every refusal is built here, so each message starts with the same prefix; callers throw the
// object it returns.
std::logic_error Misuse(const std::string& what) {
    return std::logic_error("headless driver: " + what);
}

}  // namespace

void MessageBoxView::PressOk() const {
    // A default-constructed view has no driver; views made by ViewOf always point back to the
    // driver that made them.
    if (driver == nullptr) {
        throw Misuse("this message box view belongs to no driver");
    }
    driver->PressMessageBoxOk(window);
}

// --- Actions ---

void HeadlessDriver::AdvanceBy(std::chrono::milliseconds duration) {
    // The allowed time is granted first; if the started code is still running, it gets the turn to
    // spend that time, and otherwise the clock catches up on the test's thread.
    m_ui.Clock().Allow(duration);
    if (m_ui.Turns().IsRunning()) {
        m_ui.Turns().Resume();
    } else {
        m_ui.Clock().CatchUp();
    }
}

void HeadlessDriver::Type(int id, const std::string& text) {
    const DialogControl& control = TopControl(id);
    // Kind and style are checked before any turn, so a static, a button or a read-only edit is
    // refused without the code under test seeing anything.
    if (control.kind != ControlKind::Edit || (control.style & ES_READONLY) != 0) {
        throw Misuse("control " + std::to_string(id) + " is no edit that can be typed into");
    }
    // The lambda captures the handle and a copy of the text by value, not the control reference.
    const WindowHandle handle = control.window;
    m_ui.Turns().RunOnUi([this, handle, text] {
        m_ui.SetFocus(handle);
        for (char c : text) {
            // The cast through unsigned char keeps bytes above 0x7F from sign-extending; byte 0xE9
            // arrives as 233, not as a negative value.
            m_ui.SendMessage(handle, WM_CHAR, static_cast<unsigned char>(c), 0);
        }
    });
}

void HeadlessDriver::SetText(int id, const std::string& text) {
    // Only a reachable control of the top dialog is needed; unlike Type, neither its kind nor a
    // read-only style is checked.
    const WindowHandle handle = TopControl(id).window;
    m_ui.Turns().RunOnUi([this, handle, text] { m_ui.SetWindowText(handle, text); });
}

void HeadlessDriver::Click(int id) {
    const DialogControl& control = TopControl(id);
    const WindowHandle handle = control.window;
    switch (control.kind) {
        case ControlKind::Static:
            throw Misuse("control " + std::to_string(id) + " cannot be clicked");
        case ControlKind::Edit:
            m_ui.Turns().RunOnUi([this, handle] { m_ui.SetFocus(handle); });
            return;
        case ControlKind::Button:
            m_ui.Turns().RunOnUi([this, handle] { m_ui.SendMessage(handle, BM_CLICK, 0, 0); });
            return;
    }
}

void HeadlessDriver::PressEnter() {
    // A default handle from TopWindow means no modal window is open; Enter and Escape also reach a
    // message box, whereas Tab needs a dialog.
    if (TopWindow() == WindowHandle{}) {
        throw Misuse("no window to press Enter in");
    }
    m_ui.Turns().RunOnUi([this] { m_ui.PressKey(VK_RETURN); });
}

void HeadlessDriver::PressEscape() {
    if (TopWindow() == WindowHandle{}) {
        throw Misuse("no window to press Escape in");
    }
    m_ui.Turns().RunOnUi([this] { m_ui.PressKey(VK_ESCAPE); });
}

void HeadlessDriver::PressTab(bool shift) {
    // Called only for its checks: it throws when nothing is open or a message box is in front.
    TopDialog();
    m_ui.Turns().RunOnUi([this, shift] { m_ui.PressKey(VK_TAB, shift); });
}

void HeadlessDriver::PressCloseBox() {
    const WindowHandle top = TopWindow();
    if (top == WindowHandle{}) {
        throw Misuse("no window to close");
    }
    const WindowModel::Window& window = Require(top);
    // A message box's close box counts as pressing OK, and PressMessageBoxOk checks again that the
    // box is in front.
    if (window.kind == WindowModel::Kind::MessageBox) {
        PressMessageBoxOk(top);
        return;
    }
    // A window without WS_SYSMENU shows no close box, so the press is refused.
    if ((window.style & WS_SYSMENU) == 0) {
        throw Misuse("the window has no close box");
    }
    m_ui.Turns().RunOnUi([this, top] { m_ui.SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0); });
}

void HeadlessDriver::ChooseSystemCommand(std::uint32_t id) {
    const WindowModel::Window& dialog = TopDialog();
    // The id must be an entry of the top dialog's system menu; otherwise nothing is sent.
    const bool listed = std::any_of(dialog.systemMenu.begin(), dialog.systemMenu.end(),
                                    [id](const MenuItem& item) { return item.id == id; });
    if (!listed) {
        throw Misuse("the system menu has no entry " + std::to_string(id));
    }
    // TopDialog has already made sure the top window is a dialog, so this is that dialog's handle.
    const WindowHandle top = TopWindow();
    m_ui.Turns().RunOnUi([this, top, id] { m_ui.SendMessage(top, WM_SYSCOMMAND, id, 0); });
}

LResult HeadlessDriver::Send(WindowHandle window, std::uint32_t message, WParam wParam,
                             LParam lParam) {
    // Any existing window may receive the message, not just the innermost one.
    Require(window);
    LResult result = 0;
    // The result is captured by reference and read only after RunOnUi has returned.
    m_ui.Turns().RunOnUi([&] { result = m_ui.SendMessage(window, message, wParam, lParam); });
    return result;
}

void HeadlessDriver::Paint(WindowHandle window) {
    Require(window);
    m_ui.Turns().RunOnUi([this, window] {
        // The window is invalidated first so that the WM_PAINT handler has something to repaint.
        m_ui.Invalidate(window);
        m_ui.SendMessage(window, WM_PAINT, 0, 0);
    });
}

LResult HeadlessDriver::EraseBackground(WindowHandle window) {
    Require(window);
    LResult result = 0;
    m_ui.Turns().RunOnUi([&] {
        // The drawing context is opened and closed within the same turn, and its handle travels as
        // wParam, as WM_ERASEBKGND expects.
        const DcHandle dc = m_ui.OpenWindowContext(window);
        result = m_ui.SendMessage(window, WM_ERASEBKGND, static_cast<WParam>(dc), 0);
        m_ui.CloseWindowContext(dc);
    });
    return result;
}

void HeadlessDriver::SetClientSize(WindowHandle window, int width, int height) {
    Require(window);
    m_ui.Drawing().Resize(window, width, height);
}

void HeadlessDriver::Minimize(WindowHandle window) {
    Require(window);
    // Require has already thrown for an unknown handle, so Find returns a window here; the client
    // area then shrinks to 0 by 0.
    m_ui.Windows().Find(window)->iconic = true;
    m_ui.Drawing().Resize(window, 0, 0);
}

void HeadlessDriver::PressMessageBoxOk(WindowHandle box) {
    if (Require(box).kind != WindowModel::Kind::MessageBox) {
        throw Misuse("that window is no message box");
    }
    // A box behind another modal window is out of the user's reach.
    if (TopWindow() != box) {
        throw Misuse("another window is in front of that message box");
    }
    m_ui.Turns().RunOnUi([this, box] { m_ui.SendMessage(box, WM_COMMAND, IDOK, 0); });
}

// --- Queries ---

WindowHandle HeadlessDriver::FindDialog(int templateId) const {
    const std::vector<WindowHandle>& modal = m_ui.Windows().ModalStack();
    // Walking from the end of the stack visits the innermost window first, so the innermost match
    // wins.
    for (auto it = modal.rbegin(); it != modal.rend(); ++it) {
        const WindowModel::Window& window = Require(*it);
        if (window.kind == WindowModel::Kind::Dialog && window.templateId == templateId) {
            return *it;
        }
    }
    // When no dialog matches, a default handle comes back rather than an exception.
    return WindowHandle{};
}

WindowHandle HeadlessDriver::ControlOf(WindowHandle dialog, int id) const {
    Require(dialog);
    const WindowHandle control = m_ui.Windows().GetDlgItem(dialog, id);
    // GetDlgItem gives a default handle when the dialog has no control with that id.
    if (control == WindowHandle{}) {
        throw Misuse("the dialog has no control " + std::to_string(id));
    }
    return control;
}

bool HeadlessDriver::IsVisible(WindowHandle window) const {
    // A control keeps its own visibility; any other window falls back to the window model, which
    // throws for an unknown handle.
    if (const DialogControl* control = m_ui.Windows().Control(window)) {
        return control->visible;
    }
    return Require(window).visible;
}

bool HeadlessDriver::IsEnabled(WindowHandle window) const {
    if (!IsOpen(window)) {
        throw Misuse("no such window");
    }
    return m_ui.Windows().IsEnabled(window);
}

int HeadlessDriver::FocusedControlId() const {
    // No focus, or focus on a window that is not a control, yields 0.
    const DialogControl* focused = m_ui.Windows().Control(Focus());
    return focused != nullptr ? focused->id : 0;
}

std::string HeadlessDriver::TextOf(WindowHandle window) const {
    if (!IsOpen(window)) {
        throw Misuse("no such window");
    }
    return m_ui.Windows().Text(window);
}

std::vector<std::string> HeadlessDriver::ControlTexts(WindowHandle dialog) const {
    std::vector<std::string> texts;
    // This works on any open dialog, not only the one in front.
    for (const DialogControl& control : Require(dialog).controls) {
        texts.push_back(control.text);
    }
    return texts;
}

Rect HeadlessDriver::ControlRect(WindowHandle dialog, int id) const {
    const DialogControl* control = m_ui.Windows().Control(ControlOf(dialog, id));
    return control->rect;
}

IconHandle HeadlessDriver::WindowIcon(WindowHandle window, WParam which) const {
    const WindowModel::Window& w = Require(window);
    // Any value other than ICON_BIG returns the small icon.
    return which == ICON_BIG ? w.bigIcon : w.smallIcon;
}

MessageBoxView HeadlessDriver::TopMessageBox() {
    const WindowHandle top = TopWindow();
    // The short-circuit keeps Require from being called with the default handle.
    if (top == WindowHandle{} || Require(top).kind != WindowModel::Kind::MessageBox) {
        throw Misuse("no message box is in front");
    }
    return ViewOf(top);
}

std::vector<MessageBoxView> HeadlessDriver::OpenMessageBoxes() {
    std::vector<MessageBoxView> boxes;
    // The walk runs from the outermost window, so boxes come out innermost last and dialogs are
    // skipped.
    for (WindowHandle window : m_ui.Windows().ModalStack()) {
        if (Require(window).kind == WindowModel::Kind::MessageBox) {
            boxes.push_back(ViewOf(window));
        }
    }
    return boxes;
}

// --- Helpers ---

const WindowModel::Window& HeadlessDriver::Require(WindowHandle window) const {
    const WindowModel::Window* w = m_ui.Windows().Find(window);
    if (w == nullptr) {
        throw Misuse("no such window");
    }
    return *w;
}

const WindowModel::Window& HeadlessDriver::TopDialog() const {
    const WindowHandle top = TopWindow();
    if (top == WindowHandle{}) {
        throw Misuse("no window is open");
    }
    const WindowModel::Window& window = Require(top);
    if (window.kind != WindowModel::Kind::Dialog) {
        // Any window in front that is not a dialog is refused.
        throw Misuse("a message box is in front: answer it first");
    }
    return window;
}

const DialogControl& HeadlessDriver::TopControl(int id) const {
    for (const DialogControl& control : TopDialog().controls) {
        if (control.id == id) {
            // A control that matches the id but is not Reachable is refused with its own message.
            if (!control.Reachable()) {
                throw Misuse("control " + std::to_string(id) + " cannot be reached");
            }
            return control;
        }
    }
    throw Misuse("the dialog in front has no control " + std::to_string(id));
}

MessageBoxView HeadlessDriver::ViewOf(WindowHandle box) {
    const WindowModel::Window& window = Require(box);
    // The view is a copy of the model's fields taken now; PressOk later uses only its handle and
    // driver.
    return MessageBoxView{box, window.owner, window.caption, window.text, window.boxType, this};
}

}  // namespace quotamin::testing
