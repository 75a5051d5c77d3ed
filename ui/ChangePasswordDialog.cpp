/*
 * The window for changing the administrator's password. OnOK hands the old password, the new one
 * and its repeat to the books, which check and save them. Every outcome other than Saved shows its
 * reason, as does a BooksError, and leaves the dialog open with the text still typed. Only Saved
 * shows a reminder and closes the dialog.
 */
#include "ui/ChangePasswordDialog.h"

#include "core/SessionBooks.h"
#include "ui/QuotaminApp.h"

namespace quotamin {

ChangePasswordDialog::ChangePasswordDialog(QuotaminApp& app)
    : Dialog(app.GetWindowSystem(), kTemplateId), m_app(app) {}

void ChangePasswordDialog::DoDataExchange(DataExchange& dx) {
    Dialog::DoDataExchange(dx);
    DDX_Control(dx, kRepeatPasswordEditId, m_repeatPasswordEdit);
    DDX_Control(dx, kNewPasswordEditId, m_newPasswordEdit);
    DDX_Control(dx, kOldPasswordEditId, m_oldPasswordEdit);
}

void ChangePasswordDialog::OnOK() {
    const std::string oldText = m_oldPasswordEdit.GetWindowText();
    const std::string newText = m_newPasswordEdit.GetWindowText();
    const std::string repeatText = m_repeatPasswordEdit.GetWindowText();
    // Assigned by the call below, or never read, because an exception returns first.
    PasswordChangeOutcome outcome;
    try {
        outcome = m_app.GetBooks().ChangePassword(oldText, newText, repeatText);
    } catch (const BooksError& error) {
        // The file still holds the old password; the dialog stays open to try again.
        MessageBox(error.what());
        return;
    }
    // Every outcome is handled; only Saved falls through to the confirmation and the close.
    switch (outcome) {
        case PasswordChangeOutcome::OldPasswordWrong:
            MessageBox("The old password is not correct");
            return;
        case PasswordChangeOutcome::Mismatch:
            MessageBox("The new password did not match the repeated new password");
            return;
        case PasswordChangeOutcome::Blank:
            MessageBox("The new password cannot be blank");
            return;
        case PasswordChangeOutcome::Saved:
            break;
    }
    MessageBox("The new password has been saved - remember to use this password in the future.");
    // Ends the dialog only after the user has seen the confirmation.
    Dialog::OnOK();
}

}  // namespace quotamin
