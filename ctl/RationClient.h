#pragma once
// quotaminctl's side of the service's bus interface (session/RationBus.h):
// one connection, its calls, and each error the service or the bus answers
// turned into the tool's exit status and one line to show.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quotamin::ctl {

struct UserRecord {
    std::string user;
    int allowed = 0;
    int remaining = 0;
    bool enabled = false;
    bool logoffOnExpiry = false;
    std::optional<bool> inSession;  // only the list tells
};

class RationClient {
  public:
    // Connects to the bus at `busAddress`, or to the system bus when it is
    // empty. Every call throws Failure when the service refuses or the bus
    // does not get through.
    explicit RationClient(const std::string& busAddress);
    ~RationClient();
    RationClient(const RationClient&) = delete;
    RationClient& operator=(const RationClient&) = delete;

    // True when the password opens every record to this connection.
    bool Unlock(const std::string& password);
    std::vector<UserRecord> ListUsers();
    UserRecord GetSettings(const std::string& user);
    void SetSettings(const UserRecord& record);
    void ChangePassword(const std::string& old, const std::string& fresh,
                        const std::string& repeat);
    void ResetPassword(const std::string& fresh);

  private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};

}  // namespace quotamin::ctl
