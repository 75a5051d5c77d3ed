#pragma once
// The service's command line. Nothing else configures it: the environment is
// not trusted (the service runs as root and may be started from anywhere).

#include <optional>
#include <string>
#include <vector>

namespace quotamin {

struct ServiceOptions {
    // Empty: the system bus at its fixed address.
    std::string busAddress;
    std::string stateDirectory = "/var/lib/quotamin";
    bool stateDirectoryGiven = false;
    std::string logPath = "/var/log/quotamin.log";
    int minuteMs = 60000;
    int logoffGraceMs = 30000;
};

// The options, or nothing when an argument is unknown, lacks its value or has
// a value out of range.
std::optional<ServiceOptions> ParseServiceOptions(const std::vector<std::string>& arguments);

extern const char* const kServiceUsage;

}  // namespace quotamin
