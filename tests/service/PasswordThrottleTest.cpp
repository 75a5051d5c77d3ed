/*
 * Checks PasswordThrottle's wait after wrong passwords, using a clock value the test moves by
 * hand, so no real time passes. RecordWrong counts a wrong try for one user at a given time.
 * SecondsToWait gives the whole seconds still to wait at a given time, and RecordRight clears the
 * count. The cases fix the schedule: three wrong tries cost nothing, the fourth costs 2 seconds,
 * each later one doubles the wait, and the wait stops growing at 60.
 */
#include "service/PasswordThrottle.h"

#include <gtest/gtest.h>

namespace quotamin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr uid_t kUser = 1001;
constexpr uid_t kOther = 1002;

TEST(PasswordThrottleTest, ThreeWrongTriesAreFreeThenTheWaitDoublesUpToAMinute) {
    // After the n-th wrong password, the wait before the next try.
    struct Case {
        int wrong;
        int waitSeconds;
    } cases[] = {{1, 0},  {2, 0},  {3, 0},  {4, 2},   {5, 4},   {6, 8},
                 {7, 16}, {8, 32}, {9, 60}, {10, 60}, {40, 60}, {100, 60}};
    // For example, nine wrong tries would double from 2 seconds to 64, which the 60-second ceiling
    // cuts to 60.
    for (const Case& c : cases) {
        PasswordThrottle throttle;
        PasswordThrottle::Clock::time_point now{};
        for (int i = 0; i < c.wrong; ++i) {
            now += seconds(100);  // each try after the previous wait
            ASSERT_EQ(throttle.SecondsToWait(kUser, now), 0) << c.wrong << " try " << i;
            throttle.RecordWrong(kUser, now);
        }
        EXPECT_EQ(throttle.SecondsToWait(kUser, now), c.waitSeconds) << c.wrong;
        if (c.waitSeconds > 0) {
            // The time left rounds up. One millisecond after the fourth wrong try, 1999 ms remain
            // and 2 is reported; one millisecond before the end, 1 is reported.
            EXPECT_EQ(throttle.SecondsToWait(kUser, now + milliseconds(1)), c.waitSeconds)
                << "rounded up: " << c.wrong;
            EXPECT_EQ(throttle.SecondsToWait(kUser, now + seconds(c.waitSeconds) - milliseconds(1)),
                      1)
                << c.wrong;
        }
        EXPECT_EQ(throttle.SecondsToWait(kUser, now + seconds(c.waitSeconds)), 0) << c.wrong;
        EXPECT_EQ(throttle.SecondsToWait(kOther, now), 0) << "per user: " << c.wrong;
    }
}

TEST(PasswordThrottleTest, TheWaitCountsFromTheLastWrongTry) {
    PasswordThrottle throttle;
    PasswordThrottle::Clock::time_point now{};
    for (int i = 0; i < 4; ++i) {
        throttle.RecordWrong(kUser, now);
    }
    now += seconds(1);
    EXPECT_EQ(throttle.SecondsToWait(kUser, now), 1);
    now += seconds(1);
    EXPECT_EQ(throttle.SecondsToWait(kUser, now), 0);
    // Four wrong tries at 0 s gave 2 seconds to wait. This fifth one at 2 s sets 4 seconds from 2
    // s, so 1 second is still left at 5 s.
    throttle.RecordWrong(kUser, now);
    EXPECT_EQ(throttle.SecondsToWait(kUser, now + seconds(3)), 1);
}

TEST(PasswordThrottleTest, ARightPasswordStartsAfresh) {
    PasswordThrottle throttle;
    PasswordThrottle::Clock::time_point now{};
    for (int i = 0; i < 6; ++i) {
        throttle.RecordWrong(kUser, now);
    }
    throttle.RecordRight(kUser);
    EXPECT_EQ(throttle.SecondsToWait(kUser, now), 0);
    for (int i = 0; i < 3; ++i) {
        throttle.RecordWrong(kUser, now);
    }
    EXPECT_EQ(throttle.SecondsToWait(kUser, now), 0);
}

}  // namespace
}  // namespace quotamin
