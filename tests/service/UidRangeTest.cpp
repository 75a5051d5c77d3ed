/*
 * Checks ReadUidRange, which takes the UID_MIN value from a file written in login.defs form and
 * keeps 1000 when that value is missing or unusable. It also checks Accounts, which uses that
 * minimum to decide which uids are rationed and looks accounts up by id or by name.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "service/Accounts.h"

namespace quotamin {
namespace {

class UidRangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkstemp creates a unique empty file; only its path is kept, and Read rewrites the file
        // for each case.
        char path[] = "/tmp/login-defs-XXXXXX";
        const int file = ::mkstemp(path);
        ASSERT_GE(file, 0);
        ::close(file);
        m_path = path;
    }
    void TearDown() override { std::remove(m_path.c_str()); }

    UidRange Read(const std::string& content) {
        std::ofstream(m_path) << content;
        return ReadUidRange(m_path);
    }

    std::string m_path;
};

TEST_F(UidRangeTest, ReadsTheRangeOrKeepsTheDefaults) {
    struct Case {
        const char* content;
        uid_t min;
    } cases[] = {
        {"", 1000},
        {"UID_MIN 500\nUID_MAX 30000\n", 500},
        {"# UID_MIN 2000\n  UID_MIN\t\t1500\n", 1500},
        {"UID_MIN 0\n", 1000},  // root is never rationed: not a minimum
        {"UID_MIN -1\nUID_MAX x\n", 1000},
        {"UID_MIN 1200x\n", 1000},
        {"UID_MINIMUM 3\nGID_MIN 7\n", 1000},
    };
    // A commented line is skipped, and spaces or tabs may separate the key from its value. A value
    // of 0, a negative value, one with trailing letters, or a key that only begins with UID_MIN
    // all leave 1000.
    for (const Case& c : cases) {
        const UidRange range = Read(c.content);
        EXPECT_EQ(range.min, c.min) << c.content;
    }
    const UidRange missing = ReadUidRange("/nonexistent/login.defs");
    EXPECT_EQ(missing.min, 1000u);
}

TEST(AccountsTest, NeverRationsRootSystemAccountsOrNobody) {
    const Accounts accounts(UidRange{1000});
    struct Case {
        uid_t uid;
        bool rationed;
    } cases[] = {{0, false},    {1, false},    {999, false},   {1000, true},
                 {60000, true}, {60001, true}, {61184, false}, {65519, false},
                 {65520, true}, {65534, false}, {200000, true}};
    // With a minimum of 1000, the table makes uids below it, those from 61184 to 65519, and 65534
    // unrationed, while 60000, 60001, 65520 and 200000 are rationed.
    for (const Case& c : cases) {
        EXPECT_EQ(accounts.IsRationed(c.uid), c.rationed) << c.uid;
    }
    ASSERT_TRUE(accounts.ById(0));
    EXPECT_EQ(accounts.ById(0)->name, "root");
    ASSERT_TRUE(accounts.ByName("root"));
    EXPECT_EQ(accounts.ByName("root")->uid, 0u);
    EXPECT_FALSE(accounts.ByName(""));
}

}  // namespace
}  // namespace quotamin
