#include "service/Accounts.h"

#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

namespace quotamin {

namespace {

// The kernel's overflow uid, "nobody": never a person.
constexpr uid_t kOverflowUid = 65534;
// The uids systemd hands to the services it runs as DynamicUser=: no one
// logs in as them.
constexpr uid_t kFirstDynamicServiceUid = 61184;
constexpr uid_t kLastDynamicServiceUid = 65519;

std::optional<uid_t> Number(const std::string& text) {
    unsigned long value = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || next != end || value > 0xFFFFFFFEul) {
        return std::nullopt;
    }
    return static_cast<uid_t>(value);
}

// getpwuid_r and getpwnam_r want a buffer; a record larger than it is asked
// for again with more room.
template <typename Lookup>
std::optional<Account> Find(Lookup lookup) {
    std::vector<char> buffer(1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = lookup(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_name == nullptr) {
            return std::nullopt;
        }
        return Account{found->pw_uid, found->pw_name};
    }
}

}  // namespace

UidRange ReadUidRange(const std::string& loginDefsPath) {
    UidRange range;
    std::ifstream file(loginDefsPath);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string key;
        std::string value;
        if (!(words >> key >> value)) {
            continue;
        }
        const std::optional<uid_t> number = Number(value);
        if (key == "UID_MIN" && number && *number > 0) {
            range.min = *number;
        }
    }
    return range;
}

std::optional<Account> Accounts::ById(uid_t uid) const {
    return Find([uid](passwd* entry, char* buffer, std::size_t size, passwd** found) {
        return ::getpwuid_r(uid, entry, buffer, size, found);
    });
}

std::optional<Account> Accounts::ByName(const std::string& name) const {
    if (name.empty()) {
        return std::nullopt;
    }
    return Find([&name](passwd* entry, char* buffer, std::size_t size, passwd** found) {
        return ::getpwnam_r(name.c_str(), entry, buffer, size, found);
    });
}

bool Accounts::IsRationed(uid_t uid) const {
    return uid != 0 && uid >= m_range.min && uid != kOverflowUid &&
           !(uid >= kFirstDynamicServiceUid && uid <= kLastDynamicServiceUid);
}

std::vector<Account> Accounts::RationedAccounts() const {
    // The database is walked once per request; the walk's state is the C
    // library's, started and ended here.
    std::vector<Account> accounts;
    ::setpwent();
    std::vector<char> buffer(4096);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwent_r(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr) {
            break;
        }
        if (IsRationed(found->pw_uid) && found->pw_name) {
            accounts.push_back({found->pw_uid, found->pw_name});
        }
    }
    ::endpwent();
    std::sort(accounts.begin(), accounts.end(),
              [](const Account& a, const Account& b) { return a.uid < b.uid; });
    // The same account listed by two sources of the database counts once.
    accounts.erase(std::unique(accounts.begin(), accounts.end(),
                               [](const Account& a, const Account& b) { return a.uid == b.uid; }),
                   accounts.end());
    return accounts;
}

}  // namespace quotamin
