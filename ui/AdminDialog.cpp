/*
 * The administrator's settings window, opened by MainDialog after a correct password. OnInitDialog
 * fills the controls from the books' current settings. OnOK checks both typed minute counts with
 * ReadMinutesEntry and saves them through the books with the Enable and Logoff choices, keeping
 * the dialog open on any problem. Two extra buttons either open a nested ChangePasswordDialog or
 * end the dialog with ResultQuitProgram, which MainDialog takes as the order to quit the program.
 */
#include "ui/AdminDialog.h"

#include "core/AdministrationEntry.h"
#include "core/SessionBooks.h"
#include "ui/ChangePasswordDialog.h"
#include "ui/QuotaminApp.h"

namespace quotamin {

AdminDialog::AdminDialog(QuotaminApp& app)
    : Dialog(app.GetWindowSystem(), kTemplateId), m_app(app) {}

void AdminDialog::DoDataExchange(DataExchange& dx) {
    Dialog::DoDataExchange(dx);
    DDX_Control(dx, kUserNameEditId, m_userNameEdit);
    DDX_Control(dx, kMinutesAllowedEditId, m_minutesAllowedEdit);
    DDX_Control(dx, kShutdownRadioId, m_shutdownRadio);
    DDX_Control(dx, kLogoffRadioId, m_logoffRadio);
    DDX_Control(dx, kEnableCheckId, m_enableCheck);
    DDX_Control(dx, kMinutesRemainingEditId, m_minutesRemainingEdit);
}

bool AdminDialog::OnInitDialog() {
    const bool result = Dialog::OnInitDialog();
    // A copy of the settings is taken once; the controls show it until OK.
    const RationSettings settings = m_app.GetBooks().Settings();
    m_userNameEdit.SetWindowText(settings.userName);
    m_minutesAllowedEdit.SetWindowText(std::to_string(settings.minutesAllowed));
    m_minutesRemainingEdit.SetWindowText(std::to_string(settings.minutesRemaining));
    // Enable is checked only for a nonzero value; otherwise the box stays as the template left it.
    if (settings.enabled != 0) {
        m_enableCheck.SetCheck(BST_CHECKED);
    }
    // Only a value of exactly 1 selects Logoff; 0 or any other value selects Shutdown, so one
    // radio button is always checked.
    if (settings.logoffOnExpiry == 1) {
        m_logoffRadio.SetCheck(BST_CHECKED);
    } else {
        m_shutdownRadio.SetCheck(BST_CHECKED);
    }
    return result;
}

void AdminDialog::OnOK() {
    const std::string allowedText = m_minutesAllowedEdit.GetWindowText();
    const std::string remainingText = m_minutesRemainingEdit.GetWindowText();
    const MinutesEntryResult typed = ReadMinutesEntry(allowedText, remainingText);
    // Either count that cannot be read stops the whole OK: nothing is saved and the typed text
    // stays for correction.
    if (typed.problem) {
        MessageBox(*typed.problem);
        return;
    }
    try {
        // Shutdown is never read: when Logoff is unchecked, the books are given false, which means
        // shutdown.
        m_app.GetBooks().ApplySettings(typed.entry.allowed, typed.entry.remaining,
                                       m_enableCheck.GetCheck() == BST_CHECKED,
                                       m_logoffRadio.GetCheck() == BST_CHECKED);
    } catch (const BooksError& error) {
        // What could not be saved is not in force either, so that Cancel
        // changes nothing. The dialog stays open with what was typed, for
        // another OK.
        MessageBox(error.what());
        return;
    }
    // The dialog ends only after the books have taken the new settings.
    Dialog::OnOK();
}

bool AdminDialog::OnCommand(int id) {
    if (id == kChangePasswordButtonId) {
        OnChangePassword();
        return true;
    }
    if (id == kShutdownProgramButtonId) {
        OnShutdownProgram();
        return true;
    }
    return Dialog::OnCommand(id);
}

void AdminDialog::OnChangePassword() {
    // Nested modal dialog whose result is ignored; it saves the new password itself before it
    // closes.
    ChangePasswordDialog dialog(m_app);
    dialog.DoModal();
}

void AdminDialog::OnShutdownProgram() {
    // MainDialog compares DoModal's result with ResultQuitProgram to decide whether to end the
    // program.
    EndDialog(ResultQuitProgram);
}

}  // namespace quotamin
