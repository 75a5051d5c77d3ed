// Drives the Qt window system from the test's thread, as a user would, while
// the code under test runs its modal loops on the GUI thread: the actions are
// posted to the GUI thread (keys and mouse clicks as Qt delivers them, the
// close box as the window manager asks it), the queries read the widgets
// there. It waits by watching the widgets' state, never for a fixed time.

#include <QtCore/QVariant>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <atomic>
#include <thread>

#include "platform/qt/AnsiText.h"
#include "platform/qt/MenusQt.h"
#include "platform/qt/WindowSystemQt.h"
#include "tests/platform/ProbeDialog.h"
#include "tests/platform/UiDriver.h"
#include "tests/support/GuiThread.h"

namespace quotamin::test {
namespace {

using namespace std::chrono_literals;
using quotamin::testing::kGuiPatience;
using quotamin::testing::OnGuiThread;
using quotamin::testing::PostToGuiThread;

// A null widget or a widget without kWindowProperty gives the empty WindowHandle, which the
// helpers below read as "not one of the program's windows".
WindowHandle HandleOf(const QWidget* widget) {
    const QVariant handle = widget == nullptr ? QVariant() : widget->property(kWindowProperty);
    return handle.isValid() ? static_cast<WindowHandle>(handle.toULongLong()) : WindowHandle{};
}

// The program's windows that are shown: its dialogs and message boxes.
std::vector<QWidget*> ShownWindows() {
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Hidden windows and Qt's own top-level widgets that carry no handle are left out.
        if (widget->isVisible() && HandleOf(widget) != WindowHandle{}) {
            windows.push_back(widget);
        }
    }
    return windows;
}

// The innermost modal window: the one that is still enabled.
QWidget* Top() {
    // When several shown windows are enabled, the first in topLevelWidgets order wins; nullptr
    // when none is shown or all are disabled.
    for (QWidget* window : ShownWindows()) {
        if (window->isEnabled()) {
            return window;
        }
    }
    return nullptr;
}

QWidget* WindowWidget(WindowHandle window) {
    // All widgets are searched, so hidden windows are found too, and IsVisible can report false
    // for them; isWindow keeps a control that carries the same handle value from matching.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (HandleOf(widget) == window && widget->isWindow()) {
            return widget;
        }
    }
    return nullptr;
}

QWidget* ControlOf(QWidget* dialog, int id) {
    if (dialog == nullptr) {
        return nullptr;
    }
    // findChildren searches all descendants, so controls inside nested containers are found. A
    // missing kControlIdProperty reads as 0; the handle check limits matches to widgets the window
    // system registered.
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        if (child->property(kControlIdProperty).toInt() == id &&
            HandleOf(child) != WindowHandle{}) {
            return child;
        }
    }
    return nullptr;
}

// Where a click presses a button: a check box or radio button on its box.
QPoint PressPoint(const QWidget& widget) {
    // Push buttons are pressed at their centre; other buttons 6 px in from the leading edge,
    // halfway down. For a 100 x 20 right-to-left check box that is (94, 10).
    if (qobject_cast<const QPushButton*>(&widget) != nullptr) {
        return widget.rect().center();
    }
    const int x = widget.layoutDirection() == Qt::RightToLeft ? widget.width() - 6 : 6;
    return {x, widget.height() / 2};
}

class QtUiDriver : public UiDriver {
  public:
    // The window system and what the driver's posted calls are tied to live
    // on the GUI thread, and go there.
    QtUiDriver() {
        // OnGuiThread runs the lambda on the GUI thread and waits for it, so the system and the
        // context are created there.
        OnGuiThread([this] {
            m_system = std::make_unique<QtWindowSystem>(ProbeResources());
            // Created on the GUI thread, so it belongs to that thread; Post ties every posted call
            // to it, and the destructor deletes it there.
            m_context = new QObject();
            return true;
        });
    }
    ~QtUiDriver() override {
        // Stop first, so the code under test has returned, or has been given up on, before the
        // window system goes away.
        Stop();
        // release() hands ownership to the lambda, so both objects are deleted on the GUI thread,
        // the context before the system.
        OnGuiThread([system = m_system.release(), context = m_context] {
            delete context;
            delete system;
            return true;
        });
    }

    WindowSystem& System() override { return *m_system; }
    std::string Name() const override { return "Qt"; }

    void Start(std::function<void()> code) override {
        m_started = true;
        // The lambda holds its own copy of the flag, so it can still store into it after the
        // driver is gone.
        auto finished = m_finished;
        // Cleared before posting, so a Stop cannot read a true left over from an earlier run.
        finished->store(false);
        Post([code = std::move(code), finished] {
            code();
            finished->store(true);
        });
    }

    // Answers whatever is open (Cancel to the layer's dialogs, OK to message
    // boxes) until the code has returned.
    bool Stop() override {
        if (!m_started) {
            return true;
        }
        // Each round lists the shown windows on the GUI thread and posts an answer to each, then
        // waits 100 ms and looks at the flag again, until the code returns or kGuiPatience runs
        // out.
        const auto until = std::chrono::steady_clock::now() + kGuiPatience;
        while (!m_finished->load() && std::chrono::steady_clock::now() < until) {
            OnGuiThread(
                [this] {
                    for (QWidget* window : ShownWindows()) {
                        const WindowHandle handle = HandleOf(window);
                        // Message boxes get IDOK and every other shown window IDCANCEL, both as
                        // WM_COMMAND through the layer's SendMessage.
                        const WParam answer = qobject_cast<QMessageBox*>(window) ? IDOK : IDCANCEL;
                        // Posted rather than sent, so this round's OnGuiThread call returns
                        // without running the window's handler inside it.
                        Post([system = m_system.get(), handle, answer] {
                            system->SendMessage(handle, WM_COMMAND, answer, 0);
                        });
                    }
                    return true;
                },
                1s);
            std::this_thread::sleep_for(100ms);
        }
        // m_started stays true while the code still runs, so a later Stop, such as the
        // destructor's, tries again.
        m_started = !m_finished->load();
        return m_finished->load();
    }

    ::testing::AssertionResult WaitFor(const std::string& what,
                                       const std::function<bool()>& condition) override {
        return PollFor(what, condition, kGuiPatience);
    }

    // Nothing to do: real time passes by itself.
    void AdvanceBy(std::chrono::milliseconds) override {}

    // Keys go where the user's keys would: to the focus of the window in front.
    void PressEnter() override { PostKey(Qt::Key_Return); }
    void PressEscape() override { PostKey(Qt::Key_Escape); }
    void PressTab() override { PostKey(Qt::Key_Tab); }
    // As the window manager asks a window to close.
    void PressCloseBox() override {
        Post([] {
            // windowHandle() is null until the native window exists; close() asks the window to
            // close, as the window manager's request would.
            if (QWidget* top = Top(); top != nullptr && top->windowHandle() != nullptr) {
                top->windowHandle()->close();
            }
        });
    }
    void ChooseSystemCommand(std::uint32_t id) override {
        Post([id] {
            // The first QMenu child of the top window is taken as its system menu. Actions are
            // matched by kCommandProperty, and every matching action is triggered.
            QMenu* menu = Top() == nullptr ? nullptr : Top()->findChild<QMenu*>();
            for (QAction* action : menu == nullptr ? QList<QAction*>() : menu->actions()) {
                if (action->property(kCommandProperty).toULongLong() == id) {
                    action->trigger();
                }
            }
        });
    }
    void Click(int id) override {
        Post([id] {
            // Nothing happens when there is no top window or no such control; the row's later
            // WaitFor shows the miss.
            if (QWidget* control = ControlOf(Top(), id)) {
                QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, PressPoint(*control));
            }
        });
    }
    // Unlike the other actions this one is synchronous: the text is set through the window
    // system's WM_SETTEXT on the GUI thread before SetText returns.
    void SetText(int id, const std::string& text) override {
        const bool set =
            OnGuiThread([system = m_system.get(), id, text] {
                const WindowHandle control = system->GetDlgItem(HandleOf(Top()), id);
                system->SendMessage(control, WM_SETTEXT, 0, reinterpret_cast<LParam>(text.c_str()));
                // False either when the control is not found or, through value_or, when the GUI
                // thread did not answer in time.
                return control != WindowHandle{};
            }).value_or(false);
        if (!set) {
            ADD_FAILURE() << "control " << id << " did not take its text in time";
        }
    }
    void AnswerMessageBox() override {
        Post([] {
            // When the top window is not a message box, nothing happens.
            if (auto* box = qobject_cast<QMessageBox*>(Top())) {
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            }
        });
    }
    void Repaint() override {
        Post([] {
            if (QWidget* top = Top()) {
                // update() only schedules a paint event; the drawing happens later, in the GUI
                // thread's event loop.
                top->update();
            }
        });
    }

    WindowHandle TopWindow() override {
        // Each query runs on the GUI thread through OnGuiThread and falls back to an empty value
        // when that thread does not answer in time.
        return OnGuiThread([] { return HandleOf(Top()); }).value_or(WindowHandle{});
    }
    SeenMessageBox TopMessageBox() override {
        return OnGuiThread([] {
                   auto* box = qobject_cast<QMessageBox*>(Top());
                   if (box == nullptr) {
                       return SeenMessageBox{};
                   }
                   // The owner is the top-level window whose QWindow is the box's transient
                   // parent; the last match wins, and none gives the empty handle.
                   QWidget* owner = nullptr;
                   for (QWidget* window : QApplication::topLevelWidgets()) {
                       if (window->windowHandle() != nullptr &&
                           window->windowHandle() == box->windowHandle()->transientParent()) {
                           owner = window;
                       }
                   }
                   return SeenMessageBox{true, ToAnsi(box->windowTitle()), ToAnsi(box->text()),
                                         HandleOf(owner)};
               })
            .value_or(SeenMessageBox{});
    }
    int OpenWindows() override {
        // -1 means the GUI thread did not answer, as distinct from no open window.
        return OnGuiThread([] { return static_cast<int>(ShownWindows().size()); }).value_or(-1);
    }
    bool IsEnabled(WindowHandle window) override {
        return OnGuiThread([window] {
                   const QWidget* widget = WindowWidget(window);
                   return widget != nullptr && widget->isEnabled();
               })
            .value_or(false);
    }
    bool IsVisible(WindowHandle window) override {
        return OnGuiThread([window] {
                   const QWidget* widget = WindowWidget(window);
                   return widget != nullptr && widget->isVisible();
               })
            .value_or(false);
    }
    bool IsTopmost(WindowHandle window) override {
        return OnGuiThread([window] {
                   const QWidget* widget = WindowWidget(window);
                   // Topmost is read from the WindowStaysOnTopHint flag of the widget's QWindow.
                   return widget != nullptr && widget->windowHandle() != nullptr &&
                          widget->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
               })
            .value_or(false);
    }
    // The window that has the window system's input focus.
    WindowHandle ActiveWindow() override {
        return OnGuiThread([] {
                   // A focus window that is not one of the program's windows, or no focus window
                   // at all, gives the empty handle.
                   for (QWidget* window : QApplication::topLevelWidgets()) {
                       if (window->windowHandle() != nullptr &&
                           window->windowHandle() == QGuiApplication::focusWindow()) {
                           return HandleOf(window);
                       }
                   }
                   return WindowHandle{};
               })
            .value_or(WindowHandle{});
    }
    int Check(int id) override {
        return OnGuiThread([id] {
                   const auto* button = qobject_cast<QAbstractButton*>(ControlOf(Top(), id));
                   // -1 also when the control is missing or is not a QAbstractButton.
                   return button == nullptr     ? -1
                          : button->isChecked() ? BST_CHECKED
                                                : BST_UNCHECKED;
               })
            .value_or(-1);
    }
    int FocusedControlId() override {
        return OnGuiThread([] {
                   const QWidget* focus = Top() == nullptr ? nullptr : Top()->focusWidget();
                   // A focus widget without kControlIdProperty reads as 0, the same as no focus at
                   // all.
                   return focus == nullptr ? 0 : focus->property(kControlIdProperty).toInt();
               })
            .value_or(0);
    }
    Rect ControlRect(int id) override {
        return OnGuiThread([id] {
                   const QWidget* control = ControlOf(Top(), id);
                   // geometry() is relative to the parent widget. Right and bottom are computed as
                   // left + width and top + height: QRect(10, 20, 30, 40) gives {10, 20, 40, 60}.
                   const QRect r = control == nullptr ? QRect() : control->geometry();
                   return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
               })
            .value_or(Rect{});
    }
    Rect ClientRect() override {
        return OnGuiThread([] {
                   const QWidget* top = Top();
                   // The client area is taken as the widget's whole size, from 0, 0.
                   return top == nullptr ? Rect{} : Rect{0, 0, top->width(), top->height()};
               })
            .value_or(Rect{});
    }
    // The same fixed units that MapDialogRect uses, so the two agree.
    DialogBaseUnits BaseUnits() override { return QtWindowSystem::kBaseUnits; }
    Rect MapDialogRect(const Rect& units) override {
        return quotamin::MapDialogRect(units, QtWindowSystem::kBaseUnits);
    }
    std::vector<MenuItem> SystemMenu() override {
        return OnGuiThread([] {
                   std::vector<MenuItem> items;
                   QMenu* menu = Top() == nullptr ? nullptr : Top()->findChild<QMenu*>();
                   for (QAction* action : menu == nullptr ? QList<QAction*>() : menu->actions()) {
                       // Separators become MF_SEPARATOR with id 0 and no text; other actions
                       // become MF_STRING with their kCommandProperty and their text converted by
                       // ToAnsi.
                       if (action->isSeparator()) {
                           items.push_back({MF_SEPARATOR, 0, ""});
                       } else {
                           items.push_back({MF_STRING,
                                            static_cast<std::uintptr_t>(
                                                action->property(kCommandProperty).toULongLong()),
                                            ToAnsi(action->text())});
                       }
                   }
                   return items;
               })
            .value_or(std::vector<MenuItem>{});
    }
    // What the screen shows, read back from the X server.
    std::uint32_t PixelAt(int x, int y) override {
        return OnGuiThread([x, y] {
                   QWidget* top = Top();
                   if (top == nullptr || top->screen() == nullptr) {
                       return 0u;
                   }
                   // A 1 x 1 grab at (x, y) of the top window's native window returns just the
                   // pixel wanted.
                   const QImage pixel =
                       top->screen()->grabWindow(top->winId(), x, y, 1, 1).toImage();
                   // The mask drops the alpha byte of the QRgb, so the value compares with
                   // DialogBackground and BitmapPixel.
                   return static_cast<std::uint32_t>(pixel.pixel(0, 0)) & 0xFFFFFFu;
               })
            .value_or(0u);
    }
    std::uint32_t DialogBackground() override {
        return OnGuiThread([] {
                   const QWidget* top = Top();
                   // The palette's Window colour, masked the same way as PixelAt.
                   return top == nullptr ? 0u
                                         : static_cast<std::uint32_t>(
                                               top->palette().color(QPalette::Window).rgb()) &
                                               0xFFFFFFu;
               })
            .value_or(0u);
    }
    std::uint32_t BitmapPixel(int resourceId, int x, int y) override {
        // The image is loaded on the test's thread from the Qt resource path built from the id.
        const QImage bitmap(QStringLiteral(":/quotamin/bitmap/%1").arg(resourceId));
        return static_cast<std::uint32_t>(bitmap.pixel(x, y)) & 0xFFFFFFu;
    }

  protected:
    bool Dispatch(WindowHandle window, std::shared_ptr<UiCall> call) override {
        // The lambda holds a copy of `call`, which keeps the UiCall alive while the request waits
        // for the GUI thread.
        const bool answered = OnGuiThread([system = m_system.get(), window, call] {
                                  system->SendMessage(window, kRunOnUiMessage, 0,
                                                      reinterpret_cast<LParam>(call.get()));
                                  return true;
                              }).has_value();
        // When the GUI thread did not run the request in time, the call is abandoned and the row
        // fails.
        if (!answered) {
            call->Abandon();
            return false;
        }
        // Done tells whether the handler actually ran the call.
        return call->Done();
    }

  private:
    void PostKey(Qt::Key key) {
        // The key goes to the top window's focus widget, or to the window itself when nothing has
        // focus; keyClick sends both press and release.
        Post([key] {
            QWidget* top = Top();
            if (top == nullptr) {
                return;
            }
            QWidget* focus = top->focusWidget();
            QTest::keyClick(focus != nullptr ? focus : top, key);
        });
    }

    void Post(std::function<void()> code) { PostToGuiThread(std::move(code), m_context); }

    std::unique_ptr<QtWindowSystem> m_system;
    QObject* m_context = nullptr;
    // Shared with each posted Start lambda so that the flag outlives the driver; it starts true,
    // as no code is running yet.
    std::shared_ptr<std::atomic<bool>> m_finished = std::make_shared<std::atomic<bool>>(true);
    // Read and written only on the test's thread.
    bool m_started = false;
};

}  // namespace

std::unique_ptr<UiDriver> MakeQtDriver() {
    return std::make_unique<QtUiDriver>();
}

}  // namespace quotamin::test
