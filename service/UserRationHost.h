#pragma once
// What the books of one user in session ask of the service around them: the
// user's desktop programs to hear of, and logind to end sessions through.

#include <sys/types.h>

#include <string>

#include "core/MinuteAccount.h"

namespace quotamin {

class UserRationHost {
  public:
    // StatusChanged to each attached connection of the user.
    virtual void SendStatus(uid_t uid, const StatusReport& report, const std::string& tooltip) = 0;
    // LogOffRequested to each attached connection of the user; how many it reached.
    virtual int SendLogOffRequested(uid_t uid) = 0;
    virtual bool HasSessions(uid_t uid) = 0;
    virtual void TerminateUser(uid_t uid) = 0;
    virtual void PowerOff() = 0;
    // A failure the service cannot show anybody: it goes to the journal.
    virtual void Report(const std::string& text) = 0;

  protected:
    ~UserRationHost() = default;
};

}  // namespace quotamin
