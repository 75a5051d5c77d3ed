/*
 * Checks ParseServiceOptions, which takes the arguments without the program's name and returns
 * either the parsed options or an empty result. The tests fix the defaults, the field each option
 * sets, and the inputs it refuses.
 */
#include "service/ServiceOptions.h"

#include <gtest/gtest.h>

namespace quotamin {
namespace {

TEST(ServiceOptionsTest, DefaultsWithoutArguments) {
    const auto options = ParseServiceOptions({});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->busAddress, "");
    EXPECT_EQ(options->stateDirectory, "/var/lib/quotamin");
    // This flag separates a directory given with --state-dir from the default, which is used
    // without one.
    EXPECT_FALSE(options->stateDirectoryGiven);
    EXPECT_EQ(options->logPath, "/var/log/quotamin.log");
    EXPECT_EQ(options->minuteMs, 60000);
    EXPECT_EQ(options->logoffGraceMs, 30000);
}

TEST(ServiceOptionsTest, EveryOption) {
    const auto options =
        ParseServiceOptions({"--bus", "unix:path=/tmp/b", "--state-dir", "/tmp/s", "--log",
                             "/tmp/l", "--minute-ms", "200", "--logoff-grace-ms", "1"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->busAddress, "unix:path=/tmp/b");
    EXPECT_EQ(options->stateDirectory, "/tmp/s");
    EXPECT_TRUE(options->stateDirectoryGiven);
    EXPECT_EQ(options->logPath, "/tmp/l");
    EXPECT_EQ(options->minuteMs, 200);
    EXPECT_EQ(options->logoffGraceMs, 1);
}

TEST(ServiceOptionsTest, RefusesWhatItDoesNotKnow) {
    // Refused inputs are an option with no value and empty values. So are numbers that are zero,
    // negative, not all digits, above 86400000 or beyond any integer's range. An unknown option, a
    // lone word and -h followed by a word are refused too.
    const std::vector<std::vector<std::string>> refused = {
        {"--bus"},
        {"--bus", ""},
        {"--state-dir", ""},
        {"--minute-ms", "0"},
        {"--minute-ms", "-5"},
        {"--minute-ms", "12x"},
        {"--minute-ms", ""},
        {"--minute-ms", "86400001"},
        {"--minute-ms", "99999999999999999999"},
        {"--logoff-grace-ms", "0"},
        {"--verbose"},
        {"--verbose", "1"},
        {"quotamind"},
        {"-h", "x"},
    };
    for (const auto& arguments : refused) {
        EXPECT_FALSE(ParseServiceOptions(arguments)) << arguments.front();
    }
}

}  // namespace
}  // namespace quotamin
