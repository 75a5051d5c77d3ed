#pragma once
// The books of one user kept in this process: the settings record and its
// file, the minute account, the password file. The Windows program keeps its
// session user's books this way; the Linux service keeps one for every user
// in session.

#include <functional>
#include <string>

#include "core/MinuteAccount.h"
#include "core/SessionBooks.h"

namespace quotamin {

class QuotaminConfig;
class System;

class LocalBooks final : public SessionBooks {
  public:
    using UserNameSource = std::function<std::string()>;

    // `config` is the record the books keep; `userName` is asked once, at Start.
    LocalBooks(System& system, QuotaminConfig& config, UserNameSource userName);

    void Start(MinuteTickSteps& window) override;
    void MinuteTimerTick() override;
    StatusReport Evaluate() override;
    std::string TooltipText() override;
    LoginOutcome Login(const std::string& typed) override;
    RationSettings Settings() override;
    void ApplySettings(std::int32_t allowed, std::int32_t remaining, bool enabled,
                       bool logoffOnExpiry) override;
    PasswordChangeOutcome ChangePassword(const std::string& oldText, const std::string& newText,
                                         const std::string& repeatText) override;
    void EndAdministration(bool stopRationing) override;
    bool EndsByLogOff() override;
    bool RationingEnabled() override;

    QuotaminConfig& Config() { return m_config; }
    MinuteAccount& Account() { return m_account; }

  private:
    System& m_system;
    QuotaminConfig& m_config;
    UserNameSource m_userName;
    MinuteAccount m_account;
    MinuteTickSteps* m_window = nullptr;
};

// The change-password rule on the password file of `system`: each attempt
// reads the file afresh; only a change that passes every check is saved.
// Throws FileError when the file cannot be read, BooksError when the new
// password cannot be saved.
PasswordChangeOutcome ChangeAdministratorPassword(System& system, const std::string& oldText,
                                                  const std::string& newText,
                                                  const std::string& repeatText);

// The login rule: the typed text against the password file, letter case ignored.
// Throws FileError when the file cannot be read.
bool AdministratorPasswordMatches(System& system, const std::string& typed);

}  // namespace quotamin
