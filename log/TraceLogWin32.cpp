// Where the log lives on Windows, and the local time by the C run-time library's.

#include <ctime>

#include "log/TraceLog.h"

namespace quotamin {

std::string TraceLog::DefaultPath() {
    return "C:\\quotamin.log";
}

std::optional<std::tm> TraceLog::LocalClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_s(&local, &now) != 0) {
        return std::nullopt;
    }
    return local;
}

}  // namespace quotamin
