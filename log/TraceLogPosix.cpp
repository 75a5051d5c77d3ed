// Where the log lives on other systems, and the local time by POSIX's.

#include <ctime>

#include "log/TraceLog.h"

namespace quotamin {

std::string TraceLog::DefaultPath() {
    return "/var/log/quotamin.log";
}

std::optional<std::tm> TraceLog::LocalClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return std::nullopt;
    }
    return local;
}

}  // namespace quotamin
