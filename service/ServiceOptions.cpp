/*
 * Turns the service's arguments into ServiceOptions by taking them strictly as name and value
 * pairs, starting from the struct's defaults. Any failure gives nothing, whatever came before it.
 */
#include "service/ServiceOptions.h"

#include <charconv>

namespace quotamin {

const char* const kServiceUsage =
    "Usage: quotamind [--bus ADDRESS] [--state-dir DIR] [--log FILE] [--minute-ms N]\n"
    "                 [--logoff-grace-ms N]\n"
    "Keeps the books of every user's daily time on the computer, on the system bus\n"
    "as org.quotamin.Ration1. Runs as root.\n"
    "  --bus ADDRESS          the D-Bus address of the system bus (default: the system's)\n"
    "  --state-dir DIR        the settings and password files (default /var/lib/quotamin)\n"
    "  --log FILE             the diagnostic log (default /var/log/quotamin.log)\n"
    "  --minute-ms N          the length of a minute in milliseconds (default 60000)\n"
    "  --logoff-grace-ms N    how long a desktop has to log off before its user's\n"
    "                         sessions are ended (default 30000)\n";

namespace {

// A whole decimal number from 1 to one day in milliseconds; a minute of 0 would
// make the timer spin.
std::optional<int> Milliseconds(const std::string& text) {
    // One day is 86,400,000 milliseconds, which fits in an int.
    constexpr int kMax = 24 * 60 * 60 * 1000;
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no sign or spaces. A number too large for an int is an error. Checking next
    // against end refuses trailing text, so "60s" fails.
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || next != end || value < 1 || value > kMax) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<ServiceOptions> ParseServiceOptions(const std::vector<std::string>& arguments) {
    ServiceOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // A name in last place, such as "--log" on its own, has no value and fails the whole
        // parse.
        if (i + 1 >= arguments.size()) {
            return std::nullopt;
        }
        const std::string& value = arguments[++i];
        // An empty value falls through to the last branch and fails, as an unknown name does. A
        // repeated option keeps its last value.
        if (name == "--bus" && !value.empty()) {
            options.busAddress = value;
        } else if (name == "--state-dir" && !value.empty()) {
            options.stateDirectory = value;
            // Lets a caller tell a directory that was given apart from the default, even when both
            // are the same path.
            options.stateDirectoryGiven = true;
        } else if (name == "--log" && !value.empty()) {
            options.logPath = value;
        } else if (name == "--minute-ms" && Milliseconds(value)) {
            options.minuteMs = *Milliseconds(value);
        } else if (name == "--logoff-grace-ms" && Milliseconds(value)) {
            options.logoffGraceMs = *Milliseconds(value);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace quotamin
