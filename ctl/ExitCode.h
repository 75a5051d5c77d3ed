#pragma once
// What quotaminctl's exit status tells a script. The numbers are part of the
// tool's interface (quotaminctl(8), --help): a meaning once given stays.

#include <stdexcept>
#include <string>

namespace quotamin::ctl {

enum class ExitCode : int {
    kDone = 0,
    kUsage = 1,        // the command line is wrong, or no password could be read
    kDenied = 2,       // access denied, or the administrator password is wrong
    kUnreachable = 3,  // the service is not running or the bus cannot be reached
    kOutOfRange = 4,   // a value the service does not take
    kNoSuchUser = 5,   // no such user, or an account that is never rationed
    kFileFailed = 6,   // the service could not save or read one of its files
    kTryLater = 7,     // too many wrong passwords (or clients) lately: try later
};

// Why the tool stops: the status it leaves with and one line to tell why.
class Failure : public std::runtime_error {
  public:
    Failure(ExitCode code, const std::string& message)
        : std::runtime_error(message), m_code(code) {}
    ExitCode Code() const { return m_code; }

  private:
    ExitCode m_code;
};

}  // namespace quotamin::ctl
