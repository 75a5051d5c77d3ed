#pragma once
// The books of the session's user, as the program's windows see them: the
// status and the tooltip, the minute events, the login, the administration
// of the user's record and the password. The Windows program keeps the books
// in its own process (LocalBooks); the Linux desktop program asks the system
// service that keeps them for every user of the machine.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/MinuteAccount.h"

namespace quotamin {

class MinuteTickSteps;

// The user's record as the administration dialog shows and sets it.
struct RationSettings {
    std::string userName;
    std::int32_t minutesAllowed = 0;
    std::int32_t minutesRemaining = 0;
    std::int32_t enabled = 0;
    std::int32_t logoffOnExpiry = 1;
};

struct LoginOutcome {
    enum class Kind {
        Accepted,
        Refused,
        // Too many wrong passwords lately: no try counts before the wait is over.
        TryLater,
        // The books cannot be reached; `text` says why.
        Unavailable,
    };
    Kind kind = Kind::Refused;
    std::int32_t waitSeconds = 0;
    std::string text;
};

enum class PasswordChangeOutcome { Saved, OldPasswordWrong, Mismatch, Blank };

// A request the books refused or could not carry out (a save that failed, a
// value refused), with a text to show as it is. Any other error (a password
// file that cannot be read) is left to the window system's report of errors.
class BooksError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class SessionBooks {
  public:
    virtual ~SessionBooks() = default;

    // The session starts: the user's record is loaded, or made on first use,
    // and a new day is started when due. `window` hears of the minutes from
    // then on. Throws FileError when the record cannot be saved.
    virtual void Start(MinuteTickSteps& window) = 0;
    // A tick of the window's minute timer. Where the books count the minutes
    // themselves, the window's timer counts for nothing.
    virtual void MinuteTimerTick() = 0;

    virtual StatusReport Evaluate() = 0;
    virtual std::string TooltipText() = 0;

    // Checks the typed password (letter case ignored); an accepted one opens
    // the administration of the user's record until EndAdministration.
    // Throws FileError when the password file cannot be read.
    virtual LoginOutcome Login(const std::string& typed) = 0;
    virtual RationSettings Settings() = 0;
    // Stores checked values and saves them; throws BooksError when they
    // cannot be saved, and then nothing of them is in force.
    virtual void ApplySettings(std::int32_t allowed, std::int32_t remaining, bool enabled,
                               bool logoffOnExpiry) = 0;
    // The change-password rule: the old password exactly, the new one twice
    // alike and not blank. Throws BooksError when the new password cannot be
    // saved, FileError when the password file cannot be read.
    virtual PasswordChangeOutcome ChangePassword(const std::string& oldText,
                                                 const std::string& newText,
                                                 const std::string& repeatText) = 0;
    // The administration dialog has closed; `stopRationing` when it ended
    // with "Shutdown Quotamin".
    virtual void EndAdministration(bool stopRationing) = 0;

    // Whether the end of the day's time logs the user off (else the computer
    // is shut down).
    virtual bool EndsByLogOff() = 0;
    virtual bool RationingEnabled() = 0;
};

}  // namespace quotamin
