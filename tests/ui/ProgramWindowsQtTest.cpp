// The program's own windows on the Qt window system, on an X server of its
// own: each template's window at its Windows size, the main window within the
// background bitmap, every control known by the name a user reads for it,
// and the program's icon and bitmap compiled into it.

#include <gtest/gtest.h>

#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/Dialog.h"
#include "platform/dialogmanager/DialogUnits.h"
#include "platform/qt/AnsiText.h"
#include "platform/qt/WindowSystemQt.h"
#include "tests/support/GuiThread.h"
#include "ui/ProgramResources.h"
#include "ui/ResourceIds.h"

namespace quotamin {
namespace {

using namespace std::chrono_literals;
using testing::OnGuiThread;
using testing::PostToGuiThread;

// The name of each control with an id, as screen readers and the
// accessibility bus know it.
const std::map<int, std::map<int, std::string>> kNames = {
    {IDD_QUOTAMIN_DIALOG, {{IDC_PASSWORD, "Password"}, {IDC_LOGIN, "Login"}, {IDC_CLOSE, "Close"}}},
    {IDD_ADMIN_DIALOG,
     {{IDC_LOGOFF_RADIO, "Logoff current user"},
      {IDC_SHUTDOWN_RADIO, "Shutdown computer"},
      {IDC_MINUTES_ALLOWED, "Minutes allowed per day"},
      {IDC_MINUTES_REMAINING, "Minutes remaining for today"},
      {IDC_ENABLE_CHECK, "Enable Quota-min for this user"},
      {IDC_SHUTDOWN_PROGRAM, "Shutdown Quotamin"},
      {IDC_CHANGE_PASSWORD, "Change password"},
      {IDOK, "OK"},
      {IDCANCEL, "Cancel"},
      {IDC_USER_NAME, "Username"}}},
    {IDD_CHANGE_PASSWORD_DIALOG,
     {{IDOK, "OK"},
      {IDCANCEL, "Cancel"},
      {IDC_OLD_PASSWORD, "Old password"},
      {IDC_NEW_PASSWORD, "New password"},
      {IDC_REPEAT_PASSWORD, "Repeat new password"}}},
    {IDD_ABOUTBOX, {{IDOK, "OK"}}},
};

// The program's window system on the GUI thread, and one dialog of a template open on it.
class ProgramWindows : public ::testing::Test {
  protected:
    // The system is built on the GUI thread; an empty result from OnGuiThread becomes null and
    // fails the assertion.
    void SetUp() override {
        m_system =
            OnGuiThread([] { return new QtWindowSystem(ProgramResources()); }).value_or(nullptr);
        ASSERT_NE(m_system, nullptr);
    }
    void TearDown() override {
        // Deleted on the GUI thread too; the pointer is copied into the lambda that runs there.
        OnGuiThread([system = m_system] {
            delete system;
            return true;
        });
    }

    // Opens template `id` as a plain dialog; the window, once it shows.
    QWidget* Open(int id) {
        auto* dialog = new Dialog(*m_system, id);
        m_dialogs.emplace_back(dialog);
        // Posted rather than run through OnGuiThread, since DoModal stays in its loop until the
        // dialog closes.
        PostToGuiThread([dialog] { dialog->DoModal(); });
        // Polls every 10 ms until kGuiPatience has passed, because the window shows only once the
        // modal loop has run; null on timeout.
        for (auto until = std::chrono::steady_clock::now() + testing::kGuiPatience;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(10ms)) {
            QWidget* window = OnGuiThread([dialog]() -> QWidget* {
                                  const WindowHandle handle = dialog->GetSafeHwnd();
                                  for (QWidget* widget : QApplication::topLevelWidgets()) {
                                      // The dialog's window is the visible top-level widget whose
                                      // kWindowProperty holds the dialog's handle.
                                      if (widget->isVisible() &&
                                          widget->property(kWindowProperty).toULongLong() ==
                                              static_cast<qulonglong>(handle)) {
                                          return widget;
                                      }
                                  }
                                  return nullptr;
                              }).value_or(nullptr);
            if (window != nullptr) {
                return window;
            }
        }
        return nullptr;
    }
    void Close() {
        // Sends IDCANCEL to every dialog in m_dialogs, one GUI-thread call each.
        for (const std::unique_ptr<Dialog>& dialog : m_dialogs) {
            Dialog* open = dialog.get();
            OnGuiThread([open] { return open->SendMessage(WM_COMMAND, IDCANCEL); });
        }
        // Each loop ends once the GUI thread is back in it.
        OnGuiThread([] { return true; });
    }

    // Created in SetUp and deleted in TearDown, both on the GUI thread.
    QtWindowSystem* m_system = nullptr;
    // Owns every dialog Open made, for the fixture's whole life.
    std::vector<std::unique_ptr<Dialog>> m_dialogs;
};

TEST_F(ProgramWindows, HaveTheirWindowsSizesAndTheirControlsTheNamesAUserReads) {
    const ResourceTable resources = ProgramResources();
    for (const DialogTemplate& dialogTemplate : resources.dialogs) {
        SCOPED_TRACE("template " + std::to_string(dialogTemplate.id));
        QWidget* window = Open(dialogTemplate.id);
        // Open gives null when the window never showed in time.
        ASSERT_NE(window, nullptr);
        struct Seen {
            QSize client;
            QString windowName;
            std::map<int, std::string> names;
        };
        // Size, accessible name and children are read in one GUI-thread call; an empty result
        // becomes a blank Seen, which fails the checks below.
        const Seen seen = OnGuiThread([window] {
                              Seen s{window->size(), window->accessibleName(), {}};
                              for (QWidget* child : window->findChildren<QWidget*>()) {
                                  const int id = child->property(kControlIdProperty).toInt();
                                  // A child without the property gives 0 from toInt, so only
                                  // controls with an id are named.
                                  if (id > 0) {
                                      s.names[id] = ToAnsi(child->accessibleName());
                                  }
                              }
                              return s;
                          }).value_or(Seen{});
        // The expected pixel size comes from the template's dialog units at the Qt system's base
        // units.
        const Rect client = ClientRect(dialogTemplate, QtWindowSystem::kBaseUnits);
        EXPECT_EQ(seen.client, QSize(client.Width(), client.Height()));
        // A template without a title shows the application's name.
        EXPECT_EQ(ToAnsi(seen.windowName), dialogTemplate.title.empty()
                                               ? m_system->ApplicationName()
                                               : dialogTemplate.title);
        // Every template in the table needs an entry in kNames, because kNames.at throws for one
        // that has none.
        for (const auto& [id, name] : kNames.at(dialogTemplate.id)) {
            // A control missing from the window shows as "(no control)" against the expected name.
            EXPECT_EQ(seen.names.count(id) ? seen.names.at(id) : "(no control)", name)
                << "control " << id;
        }
        // Closed before the next template opens.
        Close();
    }
}

TEST_F(ProgramWindows, TheMainWindowFitsTheBackgroundAndItsStatusBoxIsNamedByItsText) {
    QWidget* window = Open(IDD_QUOTAMIN_DIALOG);
    ASSERT_NE(window, nullptr);
    QtWindowSystem* system = m_system;
    Dialog* dialog = m_dialogs.back().get();
    const std::optional<std::string> name = OnGuiThread([system, dialog, window] {
        // A status text with "\r\n" is expected to be read aloud with a space where the line break
        // was.
        system->SetWindowText(system->GetDlgItem(dialog->GetSafeHwnd(), IDC_STATUS),
                              "WARNING!!! You have just 5 minutes\r\nremaining");
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->property(kControlIdProperty).toInt() == IDC_STATUS) {
                return ToAnsi(child->accessibleName());
            }
        }
        return std::string("(no status box)");
    });
    EXPECT_EQ(name, "WARNING!!! You have just 5 minutes remaining");
    const std::optional<QSize> size = OnGuiThread([window] { return window->size(); });
    ASSERT_TRUE(size.has_value());
    // The main window must fit within the 510 x 266 background bitmap.
    EXPECT_LE(size->width(), 510);
    EXPECT_LE(size->height(), 266);
    Close();
}

TEST_F(ProgramWindows, TheIconAndTheBitmapAreThoseOfTheResourceTable) {
    QtWindowSystem* system = m_system;
    const ResourceTable resources = ProgramResources();
    for (const BitmapResource& bitmap : resources.bitmaps) {
        // Each bitmap is loaded, measured and released within one GUI-thread call.
        const std::optional<BitmapInfo> info = OnGuiThread([system, bitmap] {
            BitmapInfo seen;
            const BitmapHandle handle = system->LoadBitmap(bitmap.id);
            system->GetObject(handle, seen);
            system->DeleteObject(handle);
            return seen;
        });
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->bmWidth, bitmap.width) << "bitmap " << bitmap.id;
        EXPECT_EQ(info->bmHeight, bitmap.height) << "bitmap " << bitmap.id;
    }
    for (const int icon : resources.icons) {
        // Each icon must load to a non-null handle.
        EXPECT_EQ(OnGuiThread([system, icon] { return system->LoadIcon(icon) != IconHandle{}; }),
                  std::optional<bool>(true))
            << "icon " << icon;
    }
    // The about box shows the program's icon, at Windows' 32 pixels square.
    QWidget* about = Open(IDD_ABOUTBOX);
    ASSERT_NE(about, nullptr);
    const std::optional<QSize> shown = OnGuiThread([about] {
        // The first label with a pixmap is taken; an empty QSize means none was found and fails
        // the check.
        for (const QLabel* label : about->findChildren<QLabel*>()) {
            if (!label->pixmap().isNull()) {
                return label->pixmap().size();
            }
        }
        return QSize();
    });
    EXPECT_EQ(shown, std::optional<QSize>(QSize(32, 32)));
    Close();
}

}  // namespace
}  // namespace quotamin
