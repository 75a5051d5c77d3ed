// What a screen reader learns of the program's windows over the accessibility
// bus, as Qt's accessible interfaces give it: every window a dialog named by
// its title, every control in the role its kind has, the icon's menu entries
// menu items.

#include <gtest/gtest.h>

#include <QtGui/QAccessible>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Messages.h"
#include "platform/Styles.h"
#include "platform/qt/AccessibleRolesQt.h"
#include "platform/qt/ControlsQt.h"
#include "platform/qt/DialogWidget.h"
#include "platform/qt/MenusQt.h"
#include "tests/platform/ProbeDialog.h"
#include "tests/platform/UiDriver.h"
#include "tests/support/GuiThread.h"

namespace quotamin::test {
namespace {

using quotamin::testing::OnGuiThread;

// The accessibility facts compared for one window or control. The defaulted equality compares all
// six fields, so any difference fails the EXPECT_EQ that holds it.
struct Seen {
    QAccessible::Role role = QAccessible::NoRole;
    std::string name;
    std::string value;
    std::string description;
    bool password = false;
    bool readOnly = false;
    bool operator==(const Seen&) const = default;
};

// Trailing fields default to empty or false, so a row names only what differs. For example,
// Expected(R::PushButton, "OK") also expects an empty value and description, no password flag and
// no read-only flag.
Seen Expected(QAccessible::Role role, std::string name = "", std::string value = "",
              std::string description = "", bool password = false, bool readOnly = false) {
    return {role, std::move(name), std::move(value), std::move(description), password, readOnly};
}

// gtest finds this overload by argument-dependent lookup in this namespace and uses it to print a
// Seen in failure messages. The password and read-only flags are printed only when set.
void PrintTo(const Seen& seen, std::ostream* out) {
    *out << "role " << seen.role << " name \"" << seen.name << "\" value \"" << seen.value
         << "\" description \"" << seen.description << "\"" << (seen.password ? " password" : "")
         << (seen.readOnly ? " read-only" : "");
}

// A null interface gives a default Seen (NoRole, empty strings, no flags). A missing accessible
// object then fails the comparison instead of crashing the test.
Seen SeenOf(QAccessibleInterface* accessible) {
    if (accessible == nullptr) {
        return {};
    }
    return {accessible->role(),
            accessible->text(QAccessible::Name).toStdString(),
            accessible->text(QAccessible::Value).toStdString(),
            accessible->text(QAccessible::Description).toStdString(),
            accessible->state().passwordEdit != 0,
            accessible->state().readOnly != 0};
}

// Asks Qt for the object's interface and reads it through the overload above, so a null answer is
// handled there.
Seen SeenOf(QObject* object) {
    return SeenOf(QAccessible::queryAccessibleInterface(object));
}

// Handlers that do nothing (DialogKey always answers false), so a DialogWidget can be built with
// no program behind it.
class NoEvents final : public DialogWidget::Events {
  public:
    void Paint(WindowHandle, QWidget&) override {}
    void CloseBox(WindowHandle) override {}
    bool DialogKey(WindowHandle, int) override { return false; }
    void Clicked(WindowHandle) override {}
    void ContextMenu(WindowHandle, const QPoint&) override {}
};

TEST(QtAccessibleRoles, EachKindOfWindowAndControlHasTheRoleAScreenReaderExpects) {
    struct Row {
        ControlKind kind;
        std::uint32_t style;
        std::string text;
        Seen seen;
    };
    using R = QAccessible::Role;
    // Each row gives a control's kind, style and text, and what a screen reader should see. The
    // password edit's six-character text is expected as six asterisks with the password flag. The
    // status box's "\r\n" is expected back as a bare "\n", and a button's "&" mnemonic is expected
    // to be dropped from its name.
    const std::vector<Row> rows = {
        {ControlKind::Edit, WS_BORDER | ES_AUTOHSCROLL, "typed",
         Expected(R::EditableText, "", "typed")},
        {ControlKind::Edit, ES_PASSWORD, "secret",
         Expected(R::EditableText, "", "******", "", true)},
        // The main window's status box: its lines are its text.
        {ControlKind::Edit, ES_MULTILINE | ES_READONLY, "\r\nYou still have 4 minutes",
         Expected(R::EditableText, "", "\nYou still have 4 minutes", "", false, true)},
        {ControlKind::Button, BS_PUSHBUTTON, "&Login", Expected(R::PushButton, "Login")},
        {ControlKind::Button, BS_DEFPUSHBUTTON, "OK", Expected(R::PushButton, "OK")},
        {ControlKind::Button, BS_AUTOCHECKBOX, "&Enabled", Expected(R::CheckBox, "Enabled")},
        {ControlKind::Button, BS_AUTORADIOBUTTON, "&Log off", Expected(R::RadioButton, "Log off")},
        {ControlKind::Button, BS_GROUPBOX, "When time is up",
         Expected(R::Grouping, "When time is up")},
        {ControlKind::Static, SS_LEFT, "Minutes allowed",
         Expected(R::StaticText, "Minutes allowed", "", "", false, true)},
        {ControlKind::Static, SS_ICON, "", Expected(R::StaticText, "", "", "", false, true)},
    };
    // All widgets are made and queried on the GUI thread. The optional that comes back is empty
    // when that thread does not answer, which is checked right after.
    const auto seen = OnGuiThread([rows] {
        const AccessibleRoles accessible;
        NoEvents events;
        DialogWidget dialog(events, Qt::Dialog);
        dialog.setWindowTitle(QStringLiteral("Quotamin Administration"));
        // The dialog comes first, then one entry per row, then the message box and the menu item.
        // That is why the expected size is rows.size() + 3; with the 10 rows that is 13.
        std::vector<Seen> found = {SeenOf(&dialog)};
        for (const Row& row : rows) {
            DialogControl control;
            control.kind = row.kind;
            control.style = row.style;
            control.text = row.text;
            control.rect = {0, 0, 100, 20};
            QWidget* widget = CreateControlWidget(control, 0, dialog, QIcon());
            // Edit controls also get their text through SetControlText after creation, and their
            // value is then read back.
            if (row.kind == ControlKind::Edit) {
                SetControlText(*widget, QString::fromStdString(row.text));
            }
            found.push_back(SeenOf(widget));
        }
        QMessageBox box;
        box.setWindowTitle(QStringLiteral("Quotamin"));
        box.setText(QStringLiteral("Wrong password"));
        found.push_back(SeenOf(&box));
        QMenu menu;
        // One string entry with id 16; the callback ignores any choice, since nothing is chosen
        // here.
        FillMenu(menu, {{MF_STRING, 16, "&About Quotamin..."}}, [](std::uintptr_t) {});
        QAccessibleInterface* accessibleMenu = QAccessible::queryAccessibleInterface(&menu);
        // The menu's first child stands for the entry. A menu with no children gives null, which
        // SeenOf turns into a default Seen that fails the check.
        found.push_back(
            SeenOf(accessibleMenu->childCount() > 0 ? accessibleMenu->child(0) : nullptr));
        return found;
    });
    // Stops here when the GUI thread gave no answer, before the size and elements are read.
    ASSERT_TRUE(seen.has_value());
    ASSERT_EQ(seen->size(), rows.size() + 3);
    EXPECT_EQ(seen->front(), Expected(QAccessible::Dialog, "Quotamin Administration"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(seen->at(i + 1), rows[i].seen) << "row " << i << ": " << rows[i].text;
    }
    // A message box is expected to be a dialog named by its title, with its text as the
    // description.
    EXPECT_EQ(seen->at(rows.size() + 1),
              Expected(QAccessible::Dialog, "Quotamin", "", "Wrong password"));
    EXPECT_EQ(seen->at(rows.size() + 2), Expected(QAccessible::MenuItem, "About Quotamin..."));
}

// The window system's own windows, asked for as the bridge to the bus asks.
TEST(QtAccessibleRoles, TheWindowSystemsDialogsAndMessageBoxesAreDialogs) {
    // Uses the full Qt driver with a probe dialog running modally, so the windows are the ones the
    // window system itself makes.
    std::unique_ptr<UiDriver> ui = MakeQtDriver();
    EventLog log;
    ProbeDialog probe(ui->System(), log, "p");
    ui->Start([&] { probe.DoModal(); });
    ASSERT_TRUE(ui->WaitFor("the probe open", [&] { return log.Count("p open") >= 1; }));
    // Only visible top-level widgets count, so hidden or already closed ones do not change the
    // expected list.
    const auto topLevels = [] {
        std::vector<Seen> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) {
                found.push_back(SeenOf(widget));
            }
        }
        return found;
    };
    // With only the probe open, exactly one dialog named "Probe" is expected.
    EXPECT_EQ(OnGuiThread(topLevels),
              std::optional(std::vector<Seen>{Expected(QAccessible::Dialog, "Probe")}));
    ui->Click(kShowBox);
    // The message box is counted as a second open window before the top levels are read again.
    ASSERT_TRUE(ui->WaitFor("the message box", [&] { return ui->OpenWindows() >= 2; }));
    const std::optional<std::vector<Seen>> withBox = OnGuiThread(topLevels);
    ASSERT_TRUE(withBox.has_value());
    EXPECT_EQ(withBox->size(), 2u);
    // Only the roles are checked here; both the probe and the box must be dialogs.
    for (const Seen& window : *withBox) {
        EXPECT_EQ(window.role, QAccessible::Dialog) << window.name;
    }
    // Answering the box and then pressing Escape ends the probe, so Stop can return true.
    ui->AnswerMessageBox();
    ui->PressEscape();
    EXPECT_TRUE(ui->Stop());
}

}  // namespace
}  // namespace quotamin::test
