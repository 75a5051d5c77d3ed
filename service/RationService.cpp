/*
 * Carries out each bus method for a Caller and holds all per-user and per-connection state.
 * m_connections keeps each connection's uid and its attached, unlocked and administering flags.
 * m_attached and m_administering index those connections by uid, and m_rations keeps live books
 * for each rationed user in session. Refusals leave as a BusError. FirstSession and LastSession
 * create and drop the live books. ConnectionClosed ends a connection's rights and its
 * administration. Signals from the books reach only the user's attached connections.
 */
#include "service/RationService.h"

#include <QtDBus/QDBusMessage>
#include <iostream>

#include "core/AdministrationEntry.h"
#include "core/FileError.h"
#include "core/LocalBooks.h"
#include "core/PasswordStore.h"
#include "platform/qt/AnsiText.h"
#include "service/BusError.h"
#include "service/Logind.h"
#include "session/RationBus.h"

namespace quotamin {

namespace {

// Being noreturn lets callers such as the ChangePassword switch end a case with a refusal and no
// break.
[[noreturn]] void Refuse(const char* name, const std::string& message) {
    throw BusError(name, message);
}

[[noreturn]] void AccessDenied() {
    Refuse(rationbus::kErrorAccessDenied, "The administrator password is needed for this");
}

}  // namespace

RationService::RationService(QDBusConnection bus, const std::string& stateDirectory, TraceLog& log,
                             Logind& logind, Accounts accounts, UserRation::Timing timing)
    : m_bus(std::move(bus)),
      m_system(stateDirectory),
      m_readOnly(stateDirectory),
      m_log(log),
      m_logind(logind),
      m_accounts(accounts),
      m_timing(timing) {}

RationService::~RationService() = default;

// ---- the bus's methods ----

RationStatus RationService::Attach(const Caller& caller) {
    std::set<QString>& attached = m_attached[caller.uid];
    // The limit counts distinct connections, so attaching again from a connection already in the
    // set always succeeds. With 16 connections attached, a 17th new one is refused.
    if (attached.count(caller.connection) == 0 && attached.size() >= kMaxAttachedPerUser) {
        Refuse(rationbus::kErrorLimitReached, "Too many Quotamin programs of this user");
    }
    attached.insert(caller.connection);
    // Creates the connection's entry so that ConnectionClosed later removes the connection from
    // m_attached.
    Entry(caller).attached = true;
    return StatusOf(caller.uid);
}

RationStatus RationService::GetStatus(const Caller& caller) {
    return StatusOf(caller.uid);
}

bool RationService::Login(const Caller& caller, const std::string& password) {
    if (!PasswordAccepted(caller, password)) {
        return false;
    }
    Connection& connection = Entry(caller);
    // The flag keeps a second Login on the same connection from adding it twice.
    if (!connection.administering) {
        connection.administering = true;
        m_administering[caller.uid].insert(caller.connection);
    }
    // The Windows program stops its minute timer while the administration is
    // open; so do the books of the user, whichever desktop opened it.
    if (UserRation* ration = RationOf(caller.uid)) {
        ration->PauseForAdministration();
    }
    return true;
}

bool RationService::Unlock(const Caller& caller, const std::string& password) {
    if (!PasswordAccepted(caller, password)) {
        return false;
    }
    // The unlocked right lasts until the connection closes; nothing here takes it back.
    Entry(caller).unlocked = true;
    return true;
}

RationStatus RationService::EndAdministration(const Caller& caller, bool stopRationing) {
    const Connection* connection = Find(caller.connection);
    // Only a connection with an open Login may end the administration; Unlock alone does not
    // count.
    if (connection == nullptr || !connection->administering) {
        AccessDenied();
    }
    CloseAdministration(caller.connection, stopRationing);
    return StatusOf(caller.uid);
}

RationSettings RationService::GetSettings(const Caller& caller, const std::string& user) {
    const Account account = CheckedTarget(caller, user, false);
    if (UserRation* ration = RationOf(account.uid)) {
        return ration->Books().Settings();
    }
    // The user is not in session, so the record is read through the read-only system and no file
    // is written.
    QuotaminConfig record = Peek(account);
    return LocalBooks(m_readOnly, record, {}).Settings();
}

void RationService::SetSettings(const Caller& caller, const std::string& user, std::int32_t allowed,
                                std::int32_t remaining, bool enabled, bool logoffOnExpiry) {
    const Account account = CheckedTarget(caller, user, true);
    // The rights check comes first, so a caller without rights is refused access before the values
    // are judged.
    if (const auto problem = MinutesProblem({allowed, remaining})) {
        Refuse(rationbus::kErrorInvalidValue, *problem);
    }
    if (UserRation* ration = RationOf(account.uid)) {
        ration->Books().ApplySettings(allowed, remaining, enabled, logoffOnExpiry);
        // A change in the user's own administration shows when it ends, as on
        // Windows; one from elsewhere shows at once.
        const Connection* connection = Find(caller.connection);
        // For example, a logged-in connection of uid 1000 changing its own minutes gives no
        // immediate notice. If root changes uid 1000's minutes, SettingsChanged is called at once
        // and told whether any connection of uid 1000 is administering.
        const bool ownAdministration =
            connection != nullptr && connection->administering && caller.uid == account.uid;
        if (!ownAdministration) {
            ration->SettingsChanged(m_administering.count(account.uid) != 0);
        }
        return;
    }
    // Not in session: the record as its file holds it, changed and saved once.
    const QuotaminConfig peeked = Peek(account);
    // The peeked record sits on the read-only system. A record on m_system with the same name,
    // path and values lets ApplySettings write the file.
    QuotaminConfig record(m_system);
    record.m_userName = peeked.m_userName;
    record.m_filePath = peeked.m_filePath;
    record.CopyValuesFrom(peeked);
    LocalBooks(m_system, record, {}).ApplySettings(allowed, remaining, enabled, logoffOnExpiry);
}

std::vector<UserListing> RationService::ListUsers(const Caller& caller) {
    if (!MayAdministerAll(caller)) {
        AccessDenied();
    }
    std::vector<UserListing> listing;
    for (const Account& account : m_accounts.RationedAccounts()) {
        UserListing entry;
        if (UserRation* ration = RationOf(account.uid)) {
            entry.settings = ration->Books().Settings();
        } else {
            QuotaminConfig record = Peek(account);
            entry.settings = LocalBooks(m_readOnly, record, {}).Settings();
        }
        // inSession comes from logind, not from m_rations, so a user whose books failed to start
        // still lists as in session.
        entry.inSession = m_logind.HasSessions(account.uid);
        listing.push_back(std::move(entry));
    }
    return listing;
}

void RationService::ChangePassword(const Caller& caller, const std::string& oldText,
                                   const std::string& newText, const std::string& repeatText) {
    const Connection* connection = Find(caller.connection);
    // Root, an unlocked connection, or a connection administering its own record may change the
    // password; the old password is still checked by ChangeAdministratorPassword.
    if (!MayAdministerAll(caller) && (connection == nullptr || !connection->administering)) {
        AccessDenied();
    }
    switch (ChangeAdministratorPassword(m_system, oldText, newText, repeatText)) {
        case PasswordChangeOutcome::Saved:
            return;
        case PasswordChangeOutcome::OldPasswordWrong:
            Refuse(rationbus::kErrorOldPasswordWrong, "The old password is not correct");
        case PasswordChangeOutcome::Mismatch:
            Refuse(rationbus::kErrorPasswordMismatch,
                   "The new password did not match the repeated new password");
        case PasswordChangeOutcome::Blank:
            Refuse(rationbus::kErrorPasswordBlank, "The new password cannot be blank");
    }
}

void RationService::ResetPassword(const Caller& caller, const std::string& newText) {
    // Only root may reset, and no old password is asked for.
    if (caller.uid != 0) {
        AccessDenied();
    }
    PasswordStore store(m_system);
    if (store.TextsMatchExactly(newText, "")) {
        Refuse(rationbus::kErrorPasswordBlank, "The new password cannot be blank");
    }
    // The password is written only after the blank check has passed.
    store.SetPassword(newText);
    store.Save();
}

// ---- connections and sessions ----

void RationService::ConnectionClosed(const QString& connection) {
    // Only Attach, an accepted Login and an accepted Unlock create an entry, so any other
    // connection returns here.
    const auto found = m_connections.find(connection);
    if (found == m_connections.end()) {
        return;
    }
    const uid_t uid = found->second.uid;
    if (found->second.attached) {
        const auto attached = m_attached.find(uid);
        if (attached != m_attached.end()) {
            attached->second.erase(connection);
            // An emptied set is removed, so SendToUser finds no entry for a user with no
            // listeners.
            if (attached->second.empty()) {
                m_attached.erase(attached);
            }
        }
    }
    // A desktop that went away in the middle of its administration ends it.
    if (found->second.administering) {
        // With stopRationing false, the user's books resume unless another connection still
        // administers them.
        CloseAdministration(connection, false);
    }
    // The entry is erased last because CloseAdministration looks it up by the connection's name.
    m_connections.erase(connection);
}

void RationService::FirstSession(uid_t uid) {
    if (!m_accounts.IsRationed(uid)) {
        return;
    }
    const std::optional<Account> account = m_accounts.ById(uid);
    if (!account) {
        Report("uid " + std::to_string(uid) + " has a session but no account: not rationed");
        return;
    }
    // A new first session lifts an earlier "Shutdown Quotamin" stop.
    m_stopped.erase(uid);
    // Called from the loop, where nothing may throw.
    try {
        auto ration = std::make_unique<UserRation>(*account, m_system, m_log, *this, m_timing);
        UserRation& started = *ration;
        // The ration is stored before Start runs, so RationOf finds it during Start, and it stays
        // stored if Start throws.
        m_rations[uid] = std::move(ration);
        started.Start();
        // An administration already open for this uid keeps the new books paused.
        if (m_administering.count(uid) != 0) {
            started.PauseForAdministration();
        }
    } catch (const std::exception& error) {
        Report(account->name + ": the start-up failed: " + error.what());
    }
}

void RationService::LastSession(uid_t uid) {
    // Clearing the stop here lets the user's next first session be rationed again.
    m_stopped.erase(uid);
    const auto found = m_rations.find(uid);
    if (found == m_rations.end()) {
        return;
    }
    // The removal is logged while the books still exist; the erase then destroys them.
    found->second->LogRemoval();
    m_rations.erase(found);
}

// ---- what the users' books ask for ----

void RationService::SendStatus(uid_t uid, const StatusReport& report, const std::string& tooltip) {
    SendToUser(
        uid, "StatusChanged",
        {FromAnsi(report.text), report.showWindow, report.continueSession, FromAnsi(tooltip)});
}

int RationService::SendLogOffRequested(uid_t uid) {
    // Returns how many of the user's connections the signal was handed to, or 0 when none is
    // attached.
    return SendToUser(uid, "LogOffRequested", {});
}

bool RationService::HasSessions(uid_t uid) {
    return m_logind.HasSessions(uid);
}

void RationService::TerminateUser(uid_t uid) {
    m_logind.TerminateUser(uid);
}

void RationService::PowerOff() {
    m_logind.PowerOff();
}

void RationService::Report(const std::string& text) {
    std::cerr << "quotamind: " << text << std::endl;
}

// ---- helpers ----

int RationService::SendToUser(uid_t uid, const char* signal, const QList<QVariant>& arguments) {
    const auto attached = m_attached.find(uid);
    if (attached == m_attached.end()) {
        return 0;
    }
    int sent = 0;
    for (const QString& connection : attached->second) {
        // To that connection alone: no other user learns anybody's status.
        QDBusMessage message = QDBusMessage::createTargetedSignal(
            connection, rationbus::kObjectPath, rationbus::kInterface, signal);
        message.setArguments(arguments);
        // A failed send is not counted, and the remaining connections still get their signal.
        if (m_bus.send(message)) {
            ++sent;
        }
    }
    return sent;
}

RationStatus RationService::StatusOf(uid_t uid) {
    // Checked in this order: an unknown uid shows disabled under its number; an unrationed or
    // stopped user shows disabled under the account name; a user in session is read from the live
    // books; anyone else from a peek of the file.
    const std::optional<Account> account = m_accounts.ById(uid);
    if (!account) {
        return DisabledStatus(std::to_string(uid));
    }
    if (!m_accounts.IsRationed(uid) || m_stopped.count(uid) != 0) {
        return DisabledStatus(account->name);
    }
    if (UserRation* ration = RationOf(uid)) {
        return {ration->Evaluate(), ration->TooltipText()};
    }
    const QuotaminConfig record = Peek(*account);
    const MinuteAccount minutes;
    return {minutes.Evaluate(record), minutes.TooltipText(record)};
}

RationStatus RationService::DisabledStatus(const std::string& name) {
    // A bare record with only the name and enabled set to 0; nothing is read from the user's file.
    QuotaminConfig record(m_readOnly);
    record.m_userName = name;
    record.m_enabled = 0;
    const MinuteAccount minutes;
    return {minutes.Evaluate(record), minutes.TooltipText(record)};
}

QuotaminConfig RationService::Peek(const Account& account) {
    QuotaminConfig record(m_readOnly);
    try {
        // On the read-only system any save SetUser attempts fails. Peek swallows that FileError
        // and returns the record as far as it got in memory.
        record.SetUser(account.name);
    } catch (const FileError&) {
        // The save of a new record or a new day, refused: nothing is written.
    }
    return record;
}

Account RationService::CheckedTarget(const Caller& caller, const std::string& user, bool toChange) {
    const std::optional<Account> own = m_accounts.ById(caller.uid);
    // An empty name and the caller's own account name both mean the caller's own record.
    const bool isOwn = user.empty() || (own && own->name == user);
    if (isOwn) {
        const Connection* connection = Find(caller.connection);
        const bool administering = connection != nullptr && connection->administering;
        // Reading one's own record needs no rights; changing it needs this connection's Login, an
        // Unlock, or root.
        if (toChange && !administering && !MayAdministerAll(caller)) {
            AccessDenied();
        }
        // This runs after the rights check, so a caller whose uid has no account gets NoSuchUser
        // only when the rights allowed the request.
        if (!own) {
            Refuse(rationbus::kErrorNoSuchUser, "There is no such user");
        }
    } else if (!MayAdministerAll(caller)) {
        AccessDenied();
    }
    // For example, an unlocked uid 1000 asking for "bob" is looked up by name. An unknown name
    // gives NoSuchUser; a known but unrationed one gives NotRationed.
    const std::optional<Account> target = isOwn ? own : m_accounts.ByName(user);
    if (!target) {
        Refuse(rationbus::kErrorNoSuchUser, "There is no such user");
    }
    if (!m_accounts.IsRationed(target->uid)) {
        Refuse(rationbus::kErrorNotRationed, "Quotamin never rations " + target->name);
    }
    return *target;
}

bool RationService::PasswordAccepted(const Caller& caller, const std::string& password) {
    const auto now = PasswordThrottle::Clock::now();
    // Root may do everything anyway; nobody is slowed down by root's tries.
    const bool throttled = caller.uid != 0;
    if (throttled) {
        // The wait is checked before the password, so a try that comes too early is refused with
        // TryLater and never compared.
        if (const std::int32_t wait = m_throttle.SecondsToWait(caller.uid, now); wait > 0) {
            Refuse(rationbus::kErrorTryLater,
                   "Too many wrong passwords - try again in " + std::to_string(wait) + " seconds");
        }
    }
    if (!AdministratorPasswordMatches(m_system, password)) {
        if (throttled) {
            m_throttle.RecordWrong(caller.uid, now);
        }
        return false;
    }
    // Clears the caller's wrong tries. Root's tries are never recorded, so for root there is
    // nothing to clear.
    m_throttle.RecordRight(caller.uid);
    return true;
}

void RationService::CloseAdministration(const QString& connection, bool stopRationing) {
    Connection* entry = Find(connection);
    // Returns quietly when nothing is open, so that EndAdministration and ConnectionClosed can
    // both call it.
    if (entry == nullptr || !entry->administering) {
        return;
    }
    const uid_t uid = entry->uid;
    entry->administering = false;
    const auto open = m_administering.find(uid);
    if (open != m_administering.end()) {
        open->second.erase(connection);
        if (open->second.empty()) {
            m_administering.erase(open);
        }
    }
    // The pointer is taken before the erase below and not used after it.
    UserRation* ration = RationOf(uid);
    if (stopRationing) {
        // "Shutdown Quotamin": the icon refreshed and removed as the Windows
        // program does when it ends, and the user's desktops told.
        if (ration != nullptr) {
            ration->LogIconRefresh();
            SendStatus(uid, ration->Evaluate(), ration->TooltipText());
            ration->LogRemoval();
            m_rations.erase(uid);
        }
        // The user is marked stopped only while sessions remain and the user is rationed, so
        // StatusOf shows disabled until LastSession clears the mark.
        if (m_logind.HasSessions(uid) && m_accounts.IsRationed(uid)) {
            m_stopped.insert(uid);
        }
        // The signal is sent even when no books existed, so every attached desktop of the user
        // learns of the stop.
        SendToUser(uid, "RationingStopped", {});
        return;
    }
    // For example, with two desktops of the same user logged in, the first one ending leaves the
    // books paused and the second resumes them.
    if (ration != nullptr && m_administering.count(uid) == 0) {
        ration->ResumeAfterAdministration();
    }
}

UserRation* RationService::RationOf(uid_t uid) {
    const auto found = m_rations.find(uid);
    return found == m_rations.end() ? nullptr : found->second.get();
}

RationService::Connection* RationService::Find(const QString& connection) {
    const auto found = m_connections.find(connection);
    return found == m_connections.end() ? nullptr : &found->second;
}

RationService::Connection& RationService::Entry(const Caller& caller) {
    // The entry is created on first use, and its uid is set from the caller each time.
    Connection& connection = m_connections[caller.connection];
    connection.uid = caller.uid;
    return connection;
}

// Root, or a connection that passed Unlock; Login alone gives rights only over the caller's own
// record.
bool RationService::MayAdministerAll(const Caller& caller) {
    if (caller.uid == 0) {
        return true;
    }
    const Connection* connection = Find(caller.connection);
    return connection != nullptr && connection->unlocked;
}

}  // namespace quotamin
