/*
 * Picks one of the terminator's two ways to end a session, read from the configuration or given as
 * a flag, and returns that single call's result.
 */
#include "session/SessionTerminator.h"

#include "core/QuotaminConfig.h"

namespace quotamin {

bool EndSession(SessionTerminator& terminator, const QuotaminConfig& config) {
    return EndSession(terminator, config.LogsOffOnExpiry());
}

bool EndSession(SessionTerminator& terminator, bool logOff) {
    return logOff ? terminator.LogOff() : terminator.ForceShutdown();
}

}  // namespace quotamin
