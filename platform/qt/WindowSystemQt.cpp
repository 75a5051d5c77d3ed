/*
 * Builds dialogs and message boxes as Qt widgets and runs them modally, in the manner of Windows.
 * The constructor sets up the Qt application, a font whose metrics match the dialog base units,
 * and callbacks from timers, notification icons and focus changes back into SendMessage.
 * CreateDialogWindow turns a template into a registry entry per window and control. RunModalDialog
 * and MessageBox then spin a nested QEventLoop that EndDialog quits, and destroy the window
 * afterwards. DialogWidget reports paint, close, key, click and context-menu events to the methods
 * at the end of the file, which turn them into messages and commands.
 */
#include "platform/qt/WindowSystemQt.h"

#include <QtCore/QEventLoop>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <cstring>
#include <filesystem>

#include "platform/Styles.h"
#include "platform/dialogmanager/ButtonClick.h"
#include "platform/dialogmanager/ControlLabel.h"
#include "platform/dialogmanager/DialogKeys.h"
#include "platform/dialogmanager/TabOrder.h"
#include "platform/qt/AnsiText.h"
#include "platform/qt/ControlsQt.h"
#include "platform/qt/MenusQt.h"

namespace quotamin {

namespace {

// The object name that ContextMenu and UpdateSystemMenu use to find a dialog's system menu among
// its children.
constexpr const char* kSystemMenuName = "systemMenu";

std::string ProgramPath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, a fixed name serves as argv[0].
    return error ? std::string("quotamin") : path.string();
}

// The font whose dialog base units come nearest those of MS Sans Serif 8 on
// Windows (6 by 13): Windows takes the average width of the 52 letters and
// the height of the font. DejaVu Sans Condensed at 11 pixels meets them.
QFont DialogFont() {
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QStringList families = {QStringLiteral("DejaVu Sans Condensed"),
                                  QStringLiteral("Liberation Sans"),
                                  QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()};
    // If none of the families is installed, the application's current font is kept.
    QFont best = QApplication::font();
    int bestMiss = -1;
    for (const QString& family : families) {
        if (!QFontDatabase::hasFamily(family)) {
            continue;
        }
        for (int pixels = 9; pixels <= 13; ++pixels) {
            QFont font(family);
            font.setPixelSize(pixels);
            const QFontMetrics metrics(font);
            // The advance of 52 letters divided by 26 is twice the average width, and (n + 1) / 2
            // rounds it to the nearest whole. An advance of 312 gives 12, then 6; 338 gives 13,
            // then 7.
            const int x = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
            // The miss is the sum of the distances from the base units in width and height.
            const int miss = std::abs(x - QtWindowSystem::kBaseUnits.x) +
                             std::abs(metrics.height() - QtWindowSystem::kBaseUnits.y);
            // Only a strictly smaller miss replaces the best one, so ties keep the earlier family
            // and the smaller size.
            if (bestMiss < 0 || miss < bestMiss) {
                best = font;
                bestMiss = miss;
            }
            // An exact match ends the search at once.
            if (miss == 0) {
                return best;
            }
        }
    }
    return best;
}

std::unique_ptr<QApplication> ApplicationIfNone(int& argc, char** argv) {
    // An existing application is used as it is, and this system then owns none.
    if (QCoreApplication::instance() != nullptr) {
        return nullptr;
    }
    return std::make_unique<QApplication>(argc, argv);
}

}  // namespace

// m_argv points into m_programPath, and QApplication keeps argc and argv by reference, so both
// members must outlive m_ownApplication.
QtWindowSystem::QtWindowSystem(const ResourceTable& resources)
    : EmulatedWindowSystem(m_drawing),
      m_programPath(ProgramPath()),
      m_argv{m_programPath.data(), nullptr},
      m_ownApplication(ApplicationIfNone(m_argc, m_argv)),
      m_resources(resources),
      m_timers(
          [this](WindowHandle window, std::uintptr_t id) { SendMessage(window, WM_TIMER, id, 0); }),
      m_notifyIcons(QtNotifyIcons::Host{
          [this](IconHandle icon) { return m_drawing.Icon(icon); },
          [this](const NotifyIconData& icon, std::uint32_t mouse) {
              // A mouse event on an icon is sent as the icon's callback message, with its uID as
              // wParam and the mouse message as lParam.
              SendMessage(icon.hWnd, icon.uCallbackMessage, icon.uID, static_cast<LParam>(mouse));
          },
          [this](WindowHandle window) {
              const QtWindow* w = m_windows.Find(window);
              // An icon's menu takes the program's entries from its window's system menu, and a
              // choice there arrives as WM_SYSCOMMAND.
              return w == nullptr ? std::vector<MenuItem>{}
                                  : ProgramEntries(w->systemMenu, w->style);
          },
          [this](WindowHandle window) { return m_windows.IsEnabled(window); },
          [this](WindowHandle window, std::uintptr_t id) {
              SendMessage(window, WM_SYSCOMMAND, id, 0);
          }}) {
    // The program ends when its main window does, not when its last window hides.
    QApplication::setQuitOnLastWindowClosed(false);
    // Set before any dialog is built, so controls placed in base units get text that fits them.
    QApplication::setFont(DialogFont());
    // A program's first icon is the one Windows shows for its file.
    if (!m_resources.icons.empty()) {
        // A resource table without icons leaves Qt's default application icon.
        QApplication::setWindowIcon(m_drawing.Icon(m_drawing.LoadIcon(m_resources.icons.front())));
    }
    // Connected to m_context, so the connection ends with this object.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &m_context, [this](QWindow* now) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Only the top-level widget whose native window just gained the focus, and which is
            // registered, is handled. When the focus leaves the application, now is null and every
            // widget is skipped.
            const WindowHandle window = now != nullptr && widget->windowHandle() == now
                                            ? m_windows.HandleOf(widget)
                                            : WindowHandle{};
            if (window == WindowHandle{}) {
                continue;
            }
            // A window that a modal one disables passes the activation on to
            // the window in front, as a click on it does on Windows.
            const WindowHandle innermost = m_windows.Innermost();
            if (!m_windows.IsEnabled(window) && innermost != window &&
                m_windows.Exists(innermost)) {
                m_windows.SetForeground(innermost);
            } else {
                m_windows.ActivatedByUser(window);
            }
        }
    });
}

QtWindowSystem::~QtWindowSystem() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Only widgets registered here are deleted; other top-level widgets are left alone.
        if (m_windows.HandleOf(widget) != WindowHandle{}) {
            delete widget;
        }
    }
}

bool QtWindowSystem::ClaimSession() {
    const QString directory = SessionClaim::RuntimeDirectory();
    // Without a directory of the user's own there is nothing to hold: this
    // copy rations the session on its own, as on Windows.
    return directory.isEmpty() || ClaimSession(directory, SessionClaim::ThisSession());
}

bool QtWindowSystem::ClaimSession(const QString& directory, const QString& session) {
    m_claim =
        std::make_unique<SessionClaim>(directory, session, [this] { m_notifyIcons.ClickAll(); });
    // A claim handed over to another copy is dropped and reported as false; every other outcome
    // keeps it and returns true.
    if (m_claim->Claim() == SessionClaim::Outcome::HandedOver) {
        m_claim.reset();
        return false;
    }
    return true;
}

// --- Dialogs and message boxes ---

WindowHandle QtWindowSystem::CreateDialogWindow(const DialogTemplate& dialogTemplate,
                                                DialogHost& host, WindowHandle owner) {
    // CustomizeWindowHint makes Qt use only the hints added below.
    Qt::WindowFlags flags = Qt::CustomizeWindowHint;
    // Only the main window has a button on the task bar, as on Windows.
    flags |= (dialogTemplate.exStyle & WS_EX_APPWINDOW) != 0 ? Qt::Window : Qt::Dialog;
    // A template without WS_CAPTION gives a window with no frame at all.
    flags |=
        (dialogTemplate.style & WS_CAPTION) != 0 ? Qt::WindowTitleHint : Qt::FramelessWindowHint;
    if ((dialogTemplate.style & WS_SYSMENU) != 0) {
        // The close button exists only together with the system menu.
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    auto* widget = new DialogWidget(*this, flags);
    QtWindow window;
    window.kind = QtWindow::Kind::Dialog;
    window.widget = widget;
    window.owner = owner;
    window.host = &host;
    window.templateId = dialogTemplate.id;
    window.style = dialogTemplate.style;
    window.controls = CreateControls(dialogTemplate, kBaseUnits);
    window.systemMenu = DefaultSystemMenu(dialogTemplate.style);
    // Only after Add is there a handle for the widget to carry.
    const WindowHandle handle = m_windows.Add(std::move(window));
    widget->SetHandle(handle);
    widget->setWindowTitle(FromAnsi(dialogTemplate.title));
    widget->setAccessibleName(dialogTemplate.title.empty()
                                  ? QString::fromStdString(ApplicationName())
                                  : FromAnsi(dialogTemplate.title));
    const Rect client = ClientRect(dialogTemplate, kBaseUnits);
    widget->setFixedSize(client.Width(), client.Height());

    // The loop writes each control's new handle into the dialog's own registry entry.
    std::vector<DialogControl>& controls = m_windows.Find(handle)->controls;
    std::vector<QWidget*> widgets;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        DialogControl& control = controls[i];
        // A control without an icon resource gets a null icon.
        const QIcon icon = control.iconResource != 0
                               ? m_drawing.Icon(m_drawing.LoadIcon(control.iconResource))
                               : QIcon();
        QWidget* controlWidget =
            CreateControlWidget(control, dialogTemplate.controls[i].exStyle, *widget, icon);
        // Each widget carries its control ID as a property.
        controlWidget->setProperty(kControlIdProperty, control.id);
        // The first control of a template lies on top of the others.
        controlWidget->lower();
        QtWindow entry;
        entry.kind = QtWindow::Kind::Control;
        entry.widget = controlWidget;
        entry.dialog = handle;
        entry.index = i;
        // A control's entry links back to its dialog and its index in the template, which
        // DialogKey and Clicked rely on.
        control.window = m_windows.Add(std::move(entry));
        widget->Adopt(*controlWidget, control.window);
        widgets.push_back(controlWidget);
    }
    QWidget* previousStop = nullptr;
    // A second pass, because labels and tab order refer to widgets made later in the first.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const std::optional<std::string> name = AccessibleName(controls, i);
        // A name from a neighbouring label wins; otherwise the control's own text serves.
        widgets[i]->setAccessibleName(name ? FromAnsi(*name) : ControlText(*widgets[i]));
        if (controls[i].kind == ControlKind::Edit) {
            // Only edits get a label as buddy, so that the label's mnemonic moves the focus into
            // the edit.
            if (const std::optional<std::size_t> label = LabelOf(controls, i)) {
                if (auto* text = qobject_cast<QLabel*>(widgets[*label])) {
                    text->setBuddy(widgets[i]);
                }
            }
        }
        // Tab stops are chained in template order; controls without WS_TABSTOP are left out.
        if ((controls[i].style & WS_TABSTOP) != 0) {
            if (previousStop != nullptr) {
                QWidget::setTabOrder(previousStop, widgets[i]);
            }
            previousStop = widgets[i];
        }
    }

    auto* menu = new QMenu(widget);
    menu->setObjectName(QLatin1String(kSystemMenuName));
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, widget] {
        for (QAction* action : menu->actions()) {
            // Entries without a command property, such as separators, are left as they are.
            const QVariant id = action->property(kCommandProperty);
            if (id.isValid()) {
                // Availability is worked out again each time the menu opens, since it depends on
                // whether the window is minimised.
                action->setEnabled(SystemCommandAvailable(id.toULongLong(), widget->isMinimized()));
            }
        }
    });
    UpdateSystemMenu(handle);

    // The native window now, for its owner and its place above other windows.
    widget->winId();
    if (QWidget* ownerWidget = m_windows.Widget(owner)) {
        // The transient parent is the owner's top-level window, even when the owner handle is a
        // control.
        widget->windowHandle()->setTransientParent(ownerWidget->window()->windowHandle());
    }
    // Placed before it is pushed as the innermost modal window and before it is shown.
    Place(*widget, owner);
    m_windows.PushModal(handle);
    return handle;
}

void QtWindowSystem::Place(QWidget& widget, WindowHandle owner) {
    const QWidget* ownerWidget = m_windows.Widget(owner);
    // Without an owner widget the primary screen is used; with no screen at all the widget stays
    // where it is.
    QScreen* screen =
        ownerWidget != nullptr ? ownerWidget->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // The window is centred on the owner's frame when the owner is visible, else on the available
    // area.
    const QRect area = ownerWidget != nullptr && ownerWidget->isVisible()
                           ? ownerWidget->window()->frameGeometry()
                           : available;
    QPoint corner = area.center() - QPoint(widget.width() / 2, widget.height() / 2);
    // It is then kept on screen. With the available area's right edge at 1919, a 400-pixel window
    // centred at x 1900 would start at 1700, and is clamped to 1519. std::max keeps the upper
    // bound no lower than the lower one when the window is wider than the area.
    corner.setX(std::clamp(corner.x(), available.left(),
                           std::max(available.left(), available.right() - widget.width())));
    corner.setY(std::clamp(corner.y(), available.top(),
                           std::max(available.top(), available.bottom() - widget.height())));
    widget.move(corner);
}

std::intptr_t QtWindowSystem::RunModalDialog(DialogHost& host, int templateId) {
    const DialogTemplate* dialogTemplate = m_resources.FindDialog(templateId);
    if (dialogTemplate == nullptr) {
        // A missing template gives -1, as DialogBox does on failure.
        return -1;
    }
    // The owner is whatever window is innermost now, so nested dialogs stack over each other.
    const WindowHandle owner = m_windows.Innermost();
    const WindowHandle handle = CreateDialogWindow(*dialogTemplate, host, owner);
    std::intptr_t result = -1;
    {
        ModalScope scope(m_windows, handle, owner);
        const LResult initResult = SendMessage(handle, WM_INITDIALOG, 0, 0);
        QtWindow* opened = m_windows.Find(handle);
        // A dialog ended from WM_INITDIALOG is never shown, and RunLoop then returns at once.
        if (opened != nullptr && !opened->ended && opened->widget) {
            // True from WM_INITDIALOG asks for the focus on the first tab stop.
            if (initResult != 0) {
                if (const std::optional<std::size_t> first = FirstTabStop(opened->controls)) {
                    m_windows.SetFocus(opened->controls[*first].window);
                }
            }
            opened->widget->show();
            ApplyTopmost(*opened);
            m_windows.SetForeground(handle);
        }
        RunLoop(handle);
        if (QtWindow* ended = m_windows.Find(handle)) {
            if (ended->ended) {
                // The result stays -1 if the loop ended without EndDialog, for example when the
                // application quits.
                result = ended->result;
            }
            if (ended->widget) {
                ended->widget->hide();
            }
            m_windows.ForgetForeground(handle);
        }
    }
    // The destruction messages follow the scope's end, so the handler sees them with the modal
    // state already undone by ModalScope.
    SendMessage(handle, WM_DESTROY, 0, 0);
    SendMessage(handle, WM_NCDESTROY, 0, 0);
    DestroyWindow(handle);
    return result;
}

void QtWindowSystem::RunLoop(WindowHandle window) {
    QtWindow* w = m_windows.Find(window);
    // An already ended window must not start a loop, since nothing would be left to quit it.
    if (w == nullptr || w->ended) {
        return;
    }
    QEventLoop loop;
    // EndDialog quits the loop through this pointer.
    w->loop = &loop;
    // Returns when the window ends (or the application quits).
    loop.exec();
    // The entry is looked up again because it may be gone by the time the loop returns.
    if (QtWindow* after = m_windows.Find(window)) {
        after->loop = nullptr;
    }
}

bool QtWindowSystem::EndDialog(WindowHandle dialog, std::intptr_t result) {
    QtWindow* window = m_windows.Find(dialog);
    // Dialogs and message boxes can be ended; controls cannot.
    if (window == nullptr || window->kind == QtWindow::Kind::Control) {
        return false;
    }
    // Setting ended before quitting also covers a call made before the loop runs, which RunLoop
    // then skips.
    window->ended = true;
    window->result = result;
    if (window->loop != nullptr) {
        window->loop->quit();
    }
    return true;
}

// The style flags are not used: every box has a single OK button.
int QtWindowSystem::MessageBox(WindowHandle owner, const std::string& text,
                               const std::string& caption, std::uint32_t) {
    auto* box = new QMessageBox();
    box->setWindowTitle(FromAnsi(caption));
    box->setTextFormat(Qt::PlainText);
    box->setText(FromAnsi(text));
    box->setIcon(QMessageBox::NoIcon);
    box->setStandardButtons(QMessageBox::Ok);
    // A plain OK button, as Windows draws it, whatever icons the style would add.
    box->button(QMessageBox::Ok)->setIcon(QIcon());
    QtWindow window;
    window.kind = QtWindow::Kind::MessageBox;
    window.widget = box;
    window.owner = owner;
    const WindowHandle handle = m_windows.Add(std::move(window));
    // However the box is finished, whether by its button or its close box, it ends with IDOK,
    // unless EndDialog had already set another code.
    QObject::connect(box, &QDialog::finished, &m_context,
                     [this, handle] { EndDialog(handle, IDOK); });
    // The native window is made now, for the transient parent below.
    box->winId();
    if (QWidget* ownerWidget = m_windows.Widget(owner)) {
        box->windowHandle()->setTransientParent(ownerWidget->window()->windowHandle());
    }
    box->adjustSize();
    Place(*box, owner);
    m_windows.PushModal(handle);
    // IDOK is returned if the loop ends without EndDialog.
    int result = IDOK;
    {
        ModalScope scope(m_windows, handle, owner);
        box->show();
        m_windows.SetForeground(handle);
        RunLoop(handle);
        // The code it was ended with, as EndDialog gives a message box one.
        if (const QtWindow* ended = m_windows.Find(handle); ended != nullptr && ended->ended) {
            result = static_cast<int>(ended->result);
        }
        box->hide();
        m_windows.ForgetForeground(handle);
    }
    DestroyWindow(handle);
    return result;
}

// An unknown handle is ignored.
void QtWindowSystem::DestroyWindow(WindowHandle window) {
    QtWindow* w = m_windows.Find(window);
    if (w == nullptr) {
        return;
    }
    // The timers of the dialog's controls die with it, so no WM_TIMER arrives for a removed
    // window.
    for (const DialogControl& control : w->controls) {
        m_timers.KillAllOf(control.window);
    }
    m_timers.KillAllOf(window);
    // The QPointer is taken before Remove drops the entry, and deleting a null QPointer's data
    // does nothing.
    const QPointer<QWidget> widget = w->widget;
    m_windows.Remove(window);
    delete widget.data();
}

std::string QtWindowSystem::ApplicationName() {
    // The name comes from the application's file path.
    return ApplicationNameFromPath(QCoreApplication::applicationFilePath().toStdString());
}

// --- What the dialog's widget hears ---

void QtWindowSystem::Paint(WindowHandle dialog, QWidget& widget) {
    QPainter painter(&widget);
    // The outer state is saved and restored, so a paint that runs inside another handler's paint
    // does not lose it.
    const std::optional<PaintState> outer = m_paint;
    m_paint = PaintState{dialog, &painter};
    SendMessage(dialog, WM_PAINT, 0, 0);
    // A handler that did not paint still leaves the window erased, as
    // Windows would ask it again until it did.
    if (m_paint && !m_paint->begun) {
        EndPaint(dialog, BeginPaint(dialog));
    }
    m_paint = outer;
}

void QtWindowSystem::CloseBox(WindowHandle dialog) {
    // A disabled window cannot be closed, as no input reaches it on Windows.
    if (m_windows.IsEnabled(dialog)) {
        SendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

bool QtWindowSystem::DialogKey(WindowHandle dialog, int key) {
    // The result says whether the key was handled, so a false result lets the widget treat the key
    // itself.
    const QtWindow* window = m_windows.Find(dialog);
    if (window == nullptr || !window->widget) {
        return false;
    }
    const std::vector<DialogControl>& controls = window->controls;
    std::optional<std::size_t> focused;
    // Only a focused control of this dialog counts; otherwise no control is treated as focused.
    if (const QtWindow* focus = m_windows.Find(m_windows.HandleOf(window->widget->focusWidget()));
        focus != nullptr && focus->kind == QtWindow::Kind::Control && focus->dialog == dialog) {
        focused = focus->index;
    }
    auto windowOf = [&](std::optional<std::size_t> index) {
        return index ? controls[*index].window : WindowHandle{};
    };
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With no command for Enter there is only a beep, but the key still counts as handled.
            if (const std::optional<KeyCommand> command = EnterCommand(controls, focused)) {
                SendCommand(dialog, command->id, windowOf(command->control));
            } else {
                QApplication::beep();
            }
            return true;
        case Qt::Key_Escape: {
            // Escape always yields a command, even when the dialog has no cancel button.
            const KeyCommand command = CancelCommand(controls);
            SendCommand(dialog, command.id, windowOf(command.control));
            return true;
        }
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            const bool backwards = key == Qt::Key_Backtab;
            // With no other tab stop the focus stays, and Tab is still consumed so Qt does not
            // move it.
            if (const std::optional<std::size_t> next = NextTabStop(controls, focused, backwards)) {
                if (QWidget* widget = m_windows.Widget(controls[*next].window)) {
                    widget->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                }
            }
            return true;
        }
        default:
            return false;
    }
}

void QtWindowSystem::Clicked(WindowHandle control) {
    const QtWindow* clicked = m_windows.Find(control);
    QtWindow* dialog = clicked == nullptr ? nullptr : m_windows.Find(clicked->dialog);
    if (dialog == nullptr) {
        return;
    }
    // ClickButton updates the stored check states of this control and of any others it affects.
    const bool heard = ClickButton(dialog->controls, clicked->index);
    // Every widget's check is redrawn from the stored states, so affected neighbours change too.
    SyncChecks(*dialog);
    // The command is sent only when the click is one the dialog should hear.
    if (heard) {
        SendCommand(clicked->dialog, dialog->controls[clicked->index].id, control);
    }
}

void QtWindowSystem::ContextMenu(WindowHandle dialog, const QPoint& globalPosition) {
    if (QWidget* widget = m_windows.Widget(dialog)) {
        auto* menu = widget->findChild<QMenu*>(QLatin1String(kSystemMenuName));
        // A dialog with an empty menu, or none at all, shows no context menu.
        if (menu != nullptr && !menu->isEmpty()) {
            menu->popup(globalPosition);
        }
    }
}

void QtWindowSystem::SyncChecks(const QtWindow& dialog) {
    for (const DialogControl& control : dialog.controls) {
        if (QWidget* widget = m_windows.Widget(control.window)) {
            ShowCheck(*widget, control.check);
        }
    }
}

void QtWindowSystem::SendCommand(WindowHandle dialog, int id, WindowHandle control) {
    m_defaults.SendCommand(dialog, id, control);
}

void QtWindowSystem::UpdateSystemMenu(WindowHandle dialog) {
    QtWindow* window = m_windows.Find(dialog);
    QMenu* menu = window == nullptr || !window->widget
                      ? nullptr
                      : window->widget->findChild<QMenu*>(QLatin1String(kSystemMenuName));
    if (menu != nullptr) {
        // The menu is rebuilt from the stored entries, and a choice is sent to the dialog as
        // WM_SYSCOMMAND with the entry's id.
        FillMenu(*menu, window->systemMenu,
                 [this, dialog](std::uintptr_t id) { SendMessage(dialog, WM_SYSCOMMAND, id, 0); });
    }
}

}  // namespace quotamin
