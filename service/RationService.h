#pragma once
// The service's books for every user of the machine, and the rules of who may
// see and change what. Each rationed user with a session has a UserRation;
// others are read from their files when asked about, without writing. The
// bus object (RationObject) hands each call here with its caller; a refusal
// is thrown as a BusError.
//
// Rights: a connection sees its own user's status always. Administration of
// the user's own record opens with Login on that connection; administration
// of every record with Unlock on that connection, or by being root. Nothing
// is kept for a connection after it closes.

#include <sys/types.h>

#include <QtCore/QString>
#include <QtDBus/QDBusConnection>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/MinuteAccount.h"
#include "core/NativeSystem.h"
#include "core/QuotaminConfig.h"
#include "core/SessionBooks.h"
#include "service/Accounts.h"
#include "service/PasswordThrottle.h"
#include "service/ReadOnlySystem.h"
#include "service/UserRation.h"
#include "service/UserRationHost.h"

namespace quotamin {

class Logind;
class TraceLog;

// Who calls: the connection's unique name and the uid the bus reports for it.
struct Caller {
    QString connection;
    uid_t uid = 0;
};

struct RationStatus {
    StatusReport report;
    std::string tooltip;
};

struct UserListing {
    RationSettings settings;
    bool inSession = false;
};

class RationService final : public UserRationHost {
  public:
    RationService(QDBusConnection bus, const std::string& stateDirectory, TraceLog& log,
                  Logind& logind, Accounts accounts, UserRation::Timing timing);
    ~RationService();

    // The bus's methods; user names and passwords in the program's code page.
    RationStatus Attach(const Caller& caller);
    RationStatus GetStatus(const Caller& caller);
    bool Login(const Caller& caller, const std::string& password);
    bool Unlock(const Caller& caller, const std::string& password);
    RationStatus EndAdministration(const Caller& caller, bool stopRationing);
    RationSettings GetSettings(const Caller& caller, const std::string& user);
    void SetSettings(const Caller& caller, const std::string& user, std::int32_t allowed,
                     std::int32_t remaining, bool enabled, bool logoffOnExpiry);
    std::vector<UserListing> ListUsers(const Caller& caller);
    void ChangePassword(const Caller& caller, const std::string& oldText,
                        const std::string& newText, const std::string& repeatText);
    void ResetPassword(const Caller& caller, const std::string& newText);

    // A connection that called has closed.
    void ConnectionClosed(const QString& connection);
    // logind: a user's first session has appeared, a user's last one gone.
    void FirstSession(uid_t uid);
    void LastSession(uid_t uid);

    // At most this many connections of one user hear its signals.
    static constexpr std::size_t kMaxAttachedPerUser = 16;

  private:
    struct Connection {
        uid_t uid = 0;
        bool attached = false;
        bool unlocked = false;
        bool administering = false;  // Login accepted, EndAdministration not yet
    };

    // UserRationHost
    void SendStatus(uid_t uid, const StatusReport& report, const std::string& tooltip) override;
    int SendLogOffRequested(uid_t uid) override;
    bool HasSessions(uid_t uid) override;
    void TerminateUser(uid_t uid) override;
    void PowerOff() override;
    void Report(const std::string& text) override;

    int SendToUser(uid_t uid, const char* signal, const QList<QVariant>& arguments);
    RationStatus StatusOf(uid_t uid);
    RationStatus DisabledStatus(const std::string& name);
    // The record as the file holds it (a new day begun in memory), no file written.
    QuotaminConfig Peek(const Account& account);
    Account CheckedTarget(const Caller& caller, const std::string& user, bool toChange);
    bool PasswordAccepted(const Caller& caller, const std::string& password);
    void CloseAdministration(const QString& connection, bool stopRationing);
    UserRation* RationOf(uid_t uid);
    Connection* Find(const QString& connection);
    Connection& Entry(const Caller& caller);
    bool MayAdministerAll(const Caller& caller);

    QDBusConnection m_bus;
    NativeSystem m_system;
    ReadOnlySystem m_readOnly;
    TraceLog& m_log;
    Logind& m_logind;
    Accounts m_accounts;
    UserRation::Timing m_timing;
    PasswordThrottle m_throttle;
    std::map<QString, Connection> m_connections;
    std::map<uid_t, std::set<QString>> m_attached;
    std::map<uid_t, std::set<QString>> m_administering;
    std::map<uid_t, std::unique_ptr<UserRation>> m_rations;
    // Users in session whose administrator chose "Shutdown Quotamin": not
    // rationed again until their sessions have all ended.
    std::set<uid_t> m_stopped;
};

}  // namespace quotamin
