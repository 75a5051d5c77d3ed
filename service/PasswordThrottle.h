#pragma once
// Slows down the guessing of the administrator password, per user: three wrong
// passwords are free; after the n-th wrong one (n > 3) the next try must wait
// 2^(n-3) seconds, at most 60. A try that comes early is refused unchecked and
// does not count. Nothing ever waits here: the caller is told how long to wait.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>

namespace quotamin {

class PasswordThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    // 0 when a try may be checked now; else the whole seconds still to wait (>= 1).
    std::int32_t SecondsToWait(uid_t uid, Clock::time_point now) const;
    void RecordWrong(uid_t uid, Clock::time_point now);
    void RecordRight(uid_t uid);

    static constexpr int kFreeTries = 3;
    static constexpr std::int32_t kMaxWaitSeconds = 60;

  private:
    struct Failures {
        int count = 0;
        Clock::time_point last;
    };
    // Only users with wrong tries since their last right one are kept.
    std::map<uid_t, Failures> m_failures;
};

}  // namespace quotamin
