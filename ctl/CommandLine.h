#pragma once
// quotaminctl's command line: what it asks for, checked for form only. The
// values themselves (the ranges of the minutes) are the service's to check.

#include <optional>
#include <string>
#include <vector>

namespace quotamin::ctl {

enum class Command { kHelp, kList, kShow, kSet, kPassword };

// The fields `set` changes; what was not given stays as the record has it.
struct SettingsChange {
    std::optional<int> allowed;
    std::optional<int> remaining;
    std::optional<bool> enabled;
    std::optional<bool> logoffOnExpiry;
};

struct Request {
    Command command = Command::kHelp;
    std::string user;  // show, set
    SettingsChange change;
    std::string busAddress;  // empty: the system bus
    bool passwordFromStandardInput = false;
};

// Throws Failure (ExitCode::kUsage) saying what is wrong.
Request ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
const char* UsageText();

}  // namespace quotamin::ctl
