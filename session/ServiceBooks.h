#pragma once
// The books of the session's user as the Linux system service keeps them: the
// desktop program shows what the service counts and decides, and asks it for
// every change. Minutes go on being counted by the service whether or not the
// program runs; the program only hears of them.

#include <memory>
#include <string>

#include "core/SessionBooks.h"

namespace quotamin {

#ifndef _WIN32
// The books of `userName` (the session's user, for the texts shown while the
// service cannot be reached) on the system bus.
std::unique_ptr<SessionBooks> MakeServiceBooks(const std::string& userName);
#endif

// What the status box says while the service cannot be reached.
inline constexpr const char* kServiceUnreachableText =
    "\r\nThe Quotamin service is not running: it is waited for, and nothing is counted here "
    "meanwhile.";
inline constexpr const char* kServiceUnreachableLoginText =
    "The Quotamin service is not running, so the administration cannot be opened.";

}  // namespace quotamin
