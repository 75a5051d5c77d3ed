/*
 * Serves the SessionBooks calls from one user's record kept in this process. Start names the user
 * and keeps the window that minute ticks report to, and a tick before Start does nothing. Each
 * tick charges the account against the record. Administration reads or replaces the record's
 * values, and checks or changes the password file.
 */
#include "core/LocalBooks.h"

#include "core/FileError.h"
#include "core/MinuteTick.h"
#include "core/PasswordStore.h"
#include "core/QuotaminConfig.h"

namespace quotamin {

LocalBooks::LocalBooks(System& system, QuotaminConfig& config, UserNameSource userName)
    : m_system(system), m_config(config), m_userName(std::move(userName)) {}

void LocalBooks::Start(MinuteTickSteps& window) {
    m_window = &window;
    m_config.SetUser(m_userName());
}

void LocalBooks::MinuteTimerTick() {
    if (m_window != nullptr) {
        MinuteTick(m_account, m_config, *m_window);
    }
}

StatusReport LocalBooks::Evaluate() {
    return m_account.Evaluate(m_config);
}

std::string LocalBooks::TooltipText() {
    return m_account.TooltipText(m_config);
}

LoginOutcome LocalBooks::Login(const std::string& typed) {
    LoginOutcome outcome;
    // Letter case is ignored here, unlike the change-password check below, which wants the old
    // password exactly.
    outcome.kind = AdministratorPasswordMatches(m_system, typed) ? LoginOutcome::Kind::Accepted
                                                                 : LoginOutcome::Kind::Refused;
    return outcome;
}

RationSettings LocalBooks::Settings() {
    return {m_config.m_userName, m_config.m_minutesAllowed, m_config.m_minutesRemaining,
            m_config.m_enabled, m_config.m_logoffOnExpiry};
}

void LocalBooks::ApplySettings(std::int32_t allowed, std::int32_t remaining, bool enabled,
                               bool logoffOnExpiry) {
    // The whole record is copied before any field changes, so a failed save can put all four
    // values back.
    const QuotaminConfig before = m_config;
    m_config.m_minutesAllowed = allowed;
    m_config.m_minutesRemaining = remaining;
    m_config.m_logoffOnExpiry = logoffOnExpiry ? 1 : 0;
    m_config.m_enabled = enabled ? 1 : 0;
    try {
        m_config.Save();
    } catch (const FileError& error) {
        // What could not be saved is not put in force either: the books go on
        // with the record the file holds.
        m_config.CopyValuesFrom(before);
        throw BooksError(error.what());
    }
}

PasswordChangeOutcome LocalBooks::ChangePassword(const std::string& oldText,
                                                 const std::string& newText,
                                                 const std::string& repeatText) {
    return ChangeAdministratorPassword(m_system, oldText, newText, repeatText);
}

// Nothing is left to do here: ApplySettings has already saved the record, and the argument is not
// used.
void LocalBooks::EndAdministration(bool) {}

bool LocalBooks::EndsByLogOff() {
    return m_config.LogsOffOnExpiry();
}

bool LocalBooks::RationingEnabled() {
    return m_config.m_enabled != 0;
}

bool AdministratorPasswordMatches(System& system, const std::string& typed) {
    PasswordStore store(system);
    // Each login reads the password file afresh.
    store.Load();
    return store.MatchesAnyCase(typed);
}

PasswordChangeOutcome ChangeAdministratorPassword(System& system, const std::string& oldText,
                                                  const std::string& newText,
                                                  const std::string& repeatText) {
    PasswordStore store(system);
    store.Load();
    // The first failing check decides the outcome; for example, a wrong old password with a blank
    // new one gives OldPasswordWrong.
    if (!store.MatchesExactly(oldText)) {
        return PasswordChangeOutcome::OldPasswordWrong;
    }
    if (!store.TextsMatchExactly(newText, repeatText)) {
        return PasswordChangeOutcome::Mismatch;
    }
    // This check comes after the repeat check, so a blank new password typed twice is refused as
    // Blank.
    if (store.TextsMatchExactly(newText, "")) {
        return PasswordChangeOutcome::Blank;
    }
    store.SetPassword(newText);
    try {
        store.Save();
    } catch (const FileError& error) {
        // The file still holds the old password.
        throw BooksError(error.what());
    }
    return PasswordChangeOutcome::Saved;
}

}  // namespace quotamin
