#pragma once
// The machine's user accounts as the system's user database gives them, and
// which of them are rationed: never root, never a system account (below
// UID_MIN of /etc/login.defs), never the kernel's overflow account "nobody",
// never systemd's dynamic service users. Accounts above UID_MAX are rationed
// (a network directory's people often have such numbers) and listed.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace quotamin {

struct Account {
    uid_t uid = 0;
    std::string name;
};

// Where ordinary accounts begin, from login.defs.
struct UidRange {
    uid_t min = 1000;
};

// UID_MIN from a login.defs file; the default where the file or the value is
// missing or unreadable.
UidRange ReadUidRange(const std::string& loginDefsPath);

class Accounts {
  public:
    explicit Accounts(UidRange range) : m_range(range) {}

    std::optional<Account> ById(uid_t uid) const;
    std::optional<Account> ByName(const std::string& name) const;
    bool IsRationed(uid_t uid) const;
    // Every rationed account the user database lists, by uid.
    std::vector<Account> RationedAccounts() const;

  private:
    UidRange m_range;
};

}  // namespace quotamin
