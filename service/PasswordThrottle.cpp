/*
 * Throttles password tries per uid. RecordWrong counts failures and stamps the latest, RecordRight
 * forgets them, and SecondsToWait reports how long until the next try is allowed.
 */
#include "service/PasswordThrottle.h"

#include <algorithm>

namespace quotamin {

namespace {

std::chrono::seconds WaitAfter(int wrongCount) {
    if (wrongCount <= PasswordThrottle::kFreeTries) {
        return std::chrono::seconds(0);
    }
    // Each wrong try past kFreeTries doubles the wait, up to 2^6 seconds and kMaxWaitSeconds; for
    // example, three past the free ones give 1 << 3 = 8 seconds unless kMaxWaitSeconds is lower.
    const int exponent = std::min(wrongCount - PasswordThrottle::kFreeTries, 6);
    return std::chrono::seconds(
        std::min<std::int32_t>(std::int32_t{1} << exponent, PasswordThrottle::kMaxWaitSeconds));
}

}  // namespace

std::int32_t PasswordThrottle::SecondsToWait(uid_t uid, Clock::time_point now) const {
    const auto found = m_failures.find(uid);
    if (found == m_failures.end()) {
        return 0;
    }
    const Clock::time_point allowed = found->second.last + WaitAfter(found->second.count);
    if (now >= allowed) {
        return 0;
    }
    // Rounded up, so that a try after the wait told is never early.
    const auto left = std::chrono::ceil<std::chrono::seconds>(allowed - now);
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(left.count()));
}

void PasswordThrottle::RecordWrong(uid_t uid, Clock::time_point now) {
    Failures& failures = m_failures[uid];
    // The count stops at kFreeTries + 64. The wait already stops growing six tries past
    // kFreeTries, so this cap only keeps the count from growing without end.
    failures.count = std::min(failures.count + 1, kFreeTries + 64);
    failures.last = now;
}

void PasswordThrottle::RecordRight(uid_t uid) {
    m_failures.erase(uid);
}

}  // namespace quotamin
