/*
 * Turns quotaminctl's arguments into a Request in two passes. The first pass walks the arguments
 * once and sorts each one into a word (the command and its user), a flag, the bus address, or a
 * `set` option kept with its value in the order given, so options may stand before, between or
 * after the words. The second pass checks the words against the command and only then applies the
 * kept `set` options, so an unknown command is reported before a bad minute value. Every refusal
 * goes through Usage, and --help skips the second pass altogether.
 */
#include "ctl/CommandLine.h"

#include <charconv>
#include <cstddef>
#include <system_error>
#include <utility>

#include "ctl/ExitCode.h"

namespace quotamin::ctl {

namespace {

// Never returns, so callers such as OneOf need no value after calling it; every message gets the
// pointer to --help appended.
[[noreturn]] void Usage(const std::string& message) {
    throw Failure(ExitCode::kUsage, message + " (see quotaminctl --help)");
}

// The whole text must be the number: "30" gives 30, but "30m" stops the parse at 'm' and is
// refused, as is a number too large for an int. A minus sign is taken ("-5" gives -5), since the
// ranges are the service's to check.
int WholeNumber(const std::string& option, const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) {
        Usage(option + " wants a whole number of minutes, not '" + text + "'");
    }
    return value;
}

// Exact, case-sensitive match, so "Yes" is refused; the result is true for the first of the two
// words.
bool OneOf(const std::string& option, const std::string& text, const char* yes, const char* no) {
    if (text == yes || text == no) {
        return text == yes;
    }
    Usage(option + " wants " + yes + " or " + no + ", not '" + text + "'");
}

// The options of `set`, each with its value.
void ApplySetOption(SettingsChange& change, const std::string& option, const std::string& value) {
    // Called in the order the options were given, so a repeated option keeps its last value:
    // --allowed=30 --allowed 60 sets 60.
    if (option == "--allowed") {
        change.allowed = WholeNumber(option, value);
    } else if (option == "--remaining") {
        change.remaining = WholeNumber(option, value);
    } else if (option == "--enabled") {
        change.enabled = OneOf(option, value, "yes", "no");
    } else if (option == "--action") {
        change.logoffOnExpiry = OneOf(option, value, "logoff", "shutdown");
    } else {
        Usage("unknown option " + option);
    }
}

// Decides both whether the next argument is taken as the value and which dashed arguments are
// known at all; only --help, -h and --password-stdin take no value.
bool TakesValue(const std::string& option) {
    return option == "--bus" || option == "--allowed" || option == "--remaining" ||
           option == "--enabled" || option == "--action";
}

}  // namespace

Request ParseCommandLine(const std::vector<std::string>& arguments) {
    Request request;
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> setOptions;
    bool help = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        if (option == "--" && !optionsEnded) {
            optionsEnded = true;  // what follows is a word, even with a dash
            continue;
        }
        // A lone dash is a word, not an option, so it is checked below as a command or a user
        // name.
        if (optionsEnded || !option.starts_with("-") || option == "-") {
            words.push_back(option);
            continue;
        }
        if (option == "--help" || option == "-h") {
            help = true;
            continue;
        }
        if (option == "--password-stdin") {
            request.passwordFromStandardInput = true;
            continue;
        }
        std::string value;
        // --allowed=30 splits into "--allowed" and "30"; --allowed= leaves an empty value, which
        // WholeNumber refuses. An option that takes no value but is written with '='
        // (--password-stdin=yes) keeps its name up to the '=' and is then refused as unknown.
        if (const auto equals = option.find('='); equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        } else if (TakesValue(option)) {
            if (i + 1 == arguments.size()) {
                Usage(option + " wants a value");
            }
            // The next argument is the value even when it starts with a dash, so --remaining -5
            // gives the value "-5".
            value = arguments[++i];
        }
        if (!TakesValue(option)) {
            Usage("unknown option " + option);
        }
        if (option == "--bus") {
            request.busAddress = value;
        } else {
            setOptions.emplace_back(option, value);
        }
    }
    // Help returns before any word is checked: "quotaminctl --help bogus" still prints the usage,
    // with the command left at kHelp.
    if (help) {
        return request;
    }
    if (words.empty()) {
        Usage("no command given");
    }
    const std::string& command = words.front();
    // How many words the command takes, itself included; show and set take the user's name as
    // well.
    std::size_t wanted = 1;
    if (command == "list") {
        request.command = Command::kList;
    } else if (command == "show" || command == "set") {
        request.command = command == "show" ? Command::kShow : Command::kSet;
        // An empty name would be the caller's own record to the service.
        if (words.size() < 2 || words[1].empty()) {
            Usage(command + " wants the user's name");
        }
        request.user = words[1];
        wanted = 2;
    } else if (command == "password") {
        request.command = Command::kPassword;
    } else {
        Usage("unknown command '" + command + "'");
    }
    // For example, "show alice bob" is refused, naming 'bob'.
    if (words.size() > wanted) {
        Usage("too many arguments for " + command + ": '" + words[wanted] + "'");
    }
    // Only the first stray option is named, as in "list --allowed 30".
    if (request.command != Command::kSet && !setOptions.empty()) {
        Usage(setOptions.front().first + " belongs to set, not to " + command);
    }
    for (const auto& [option, value] : setOptions) {
        ApplySetOption(request.change, option, value);
    }
    const SettingsChange& change = request.change;
    if (request.command == Command::kSet && !change.allowed && !change.remaining &&
        !change.enabled && !change.logoffOnExpiry) {
        Usage("set wants at least one of --allowed, --remaining, --enabled, --action");
    }
    return request;
}

// A raw string literal, so the text has static storage and the pointer stays valid for the whole
// run.
const char* UsageText() {
    return R"(Usage: quotaminctl [OPTION...] COMMAND
Administers Quotamin's rationed users through its system service.

Commands:
  list                       every rationed user: minutes allowed per day and
                             remaining today, rationing on, what happens when
                             the time runs out, whether the user is logged in
  show USER                  one user's record
  set USER [--allowed N] [--remaining N] [--enabled yes|no]
           [--action logoff|shutdown]
                             changes what is given of the user's record
                             (allowed 10 to 1440, remaining 2 to 1440)
  password                   changes the administrator password

Options:
  --password-stdin           read the passwords from standard input, one per
                             line (the administrator password first, then for
                             password the new one twice), not from the terminal
  --bus ADDRESS              use the bus at ADDRESS, not the system bus
  -h, --help                 show this text

Root acts without the administrator password; anybody else is asked for it.

Exit status:
  0  done
  1  usage error, or no password could be read
  2  access denied, or the administrator password is wrong
  3  the service is not running or cannot be reached
  4  a value out of range (minutes, a blank or unrepeated new password)
  5  no such user, or an account that is never rationed
  6  the service could not save or read a file
  7  too many wrong passwords (or clients) lately: try again later
)";
}

}  // namespace quotamin::ctl
