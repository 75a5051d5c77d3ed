#pragma once
// The machine's user accounts as the system's user database gives them, and
// which of them are rationed: never root, never a system account (below
// UID_MIN of /etc/login.defs), never the kernel's overflow account "nobody".

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace quotamin {

struct Account {
    uid_t uid = 0;
    std::string name;
};

// The range of ordinary accounts that useradd hands out, from login.defs.
struct UidRange {
    uid_t min = 1000;
    uid_t max = 60000;
};

// UID_MIN and UID_MAX from a login.defs file; the defaults where the file or a
// value is missing or unreadable.
UidRange ReadUidRange(const std::string& loginDefsPath);

class Accounts {
  public:
    explicit Accounts(UidRange range) : m_range(range) {}

    std::optional<Account> ById(uid_t uid) const;
    std::optional<Account> ByName(const std::string& name) const;
    bool IsRationed(uid_t uid) const;
    // Every rationed account of the ordinary range, by uid.
    std::vector<Account> RationedAccounts() const;

  private:
    UidRange m_range;
};

}  // namespace quotamin
