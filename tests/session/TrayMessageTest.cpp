/*
 * Checks TrayMessage against a headless shell. Each call must hand the shell a whole notify-icon
 * record carrying the tooltip built from the configuration at that moment. It must also write a
 * stamped log line before the shell sees the call, even when the shell refuses. A fixed clock
 * makes every log line start with the same stamp, and over-long tooltips are cut to 63 characters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/MinuteAccount.h"
#include "core/QuotaminConfig.h"
#include "log/TraceLog.h"
#include "platform/headless/WindowSystemHeadless.h"
#include "session/TrayMessage.h"
#include "tests/support/TestSystem.h"

namespace quotamin {
namespace {

std::optional<std::tm> MorningOfMarch7th2005() {
    std::tm time{};
    // tm counts years from 1900 and months from 0, so 105 and 2 give March 2005, matching kStamp.
    time.tm_year = 105;
    time.tm_mon = 2;
    time.tm_mday = 7;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 3;
    return time;
}

const std::string kStamp = "03/07/05 09:05:03: ";

// One icon with id 128, which the tests expect as the record's uID and as the source of hIcon.
ResourceTable ProgramIcon() {
    ResourceTable table;
    table.icons = {128};
    return table;
}

// The headless shell, which also notes what the log file held at each call.
class WatchedShell final : public HeadlessWindowSystem {
  public:
    explicit WatchedShell(std::string logPath)
        : HeadlessWindowSystem(ProgramIcon()), m_logPath(std::move(logPath)) {}

    bool ShellNotifyIcon(std::uint32_t message, const NotifyIconData& data) override {
        // Reads the log before forwarding, so the test sees what was written before the shell got
        // the call; a missing file counts as empty.
        logAtCall.push_back(std::filesystem::exists(m_logPath) ? testing::ReadBytes(m_logPath)
                                                               : "");
        return HeadlessWindowSystem::ShellNotifyIcon(message, data);
    }

    std::vector<std::string> logAtCall;

  private:
    std::string m_logPath;
};

class TrayMessageTest : public ::testing::Test {
  protected:
    // These defaults give the tip "bob, 42 minutes remaining".
    TrayMessageTest() {
        config.m_userName = "bob";
        config.m_enabled = 1;
        config.m_minutesRemaining = 42;
    }

    // The tooltip is rebuilt from config on each send, so changing config between sends changes
    // the next record.
    bool Send(std::uint32_t message) { return TrayMessage(shell, window, MinuteAccount().TooltipText(config), log, message); }
    // szTip is read as a C string, up to its first NUL.
    std::string Tip(std::size_t call) const { return shell.NotifyIconCalls().at(call).data.szTip; }

    // Members initialize in declaration order: logPath needs directory, log and shell need
    // logPath, and window needs shell.
    testing::TempDirectory directory;
    const std::string logPath = directory.File("quotamin.log");
    TraceLog log{logPath, &MorningOfMarch7th2005};
    testing::TestSystem system;
    QuotaminConfig config{system};
    WatchedShell shell{logPath};
    const WindowHandle window = shell.CreatePlainWindow();
};

TEST_F(TrayMessageTest, EveryActionHandsTheShellTheWholeRecordWithTheTooltipOfTheMoment) {
    EXPECT_TRUE(Send(NIM_ADD));
    config.m_minutesRemaining = 41;
    EXPECT_TRUE(Send(NIM_MODIFY));
    config.m_enabled = 0;
    EXPECT_TRUE(Send(NIM_DELETE));

    const std::vector<std::string> tips = {"bob, 42 minutes remaining", "bob, 41 minutes remaining",
                                           "bob, Quotamin disabled"};
    ASSERT_EQ(shell.NotifyIconCalls().size(), 3u);
    // NIM_ADD, NIM_MODIFY and NIM_DELETE were sent in that order, and each record's message must
    // be 0, 1 and 2 respectively.
    for (std::uint32_t action = 0; action < 3; ++action) {
        SCOPED_TRACE(action);
        const NotifyIconCall& call = shell.NotifyIconCalls()[action];
        EXPECT_EQ(call.message, action);
        EXPECT_EQ(call.data.cbSize, 88u);
        EXPECT_EQ(call.data.hWnd, window);
        EXPECT_EQ(call.data.uID, 128u);
        EXPECT_EQ(call.data.uFlags, 7u);
        EXPECT_EQ(call.data.uCallbackMessage, 1026u);
        EXPECT_NE(call.data.hIcon, IconHandle{});
        EXPECT_EQ(call.data.hIcon, shell.LoadIcon(128));
        // The whole 64-byte field is compared, so only NULs may follow the tip.
        EXPECT_EQ(std::string(call.data.szTip, sizeof call.data.szTip),
                  tips[action] + std::string(64 - tips[action].size(), '\0'));
    }
    EXPECT_EQ(testing::ReadBytes(logPath), kStamp + "TrayMessage, 0\r\n" + kStamp +
                                               "TrayMessage, 1\r\n" + kStamp +
                                               "TrayMessage, 2\r\n");
}

TEST_F(TrayMessageTest, LogsTheActionBeforeTheShellHearsOfItAndWhenTheShellRefuses) {
    // With the shell refusing, both sends return false, yet each still leaves its log line.
    shell.RefuseNotifyIcon(true);
    EXPECT_FALSE(Send(NIM_MODIFY));
    EXPECT_FALSE(Send(NIM_DELETE));

    const std::string first = kStamp + "TrayMessage, 1\r\n";
    const std::string both = first + kStamp + "TrayMessage, 2\r\n";
    // The first reading already holds the first line and the second holds both, so each line is
    // written before its shell call.
    EXPECT_EQ(shell.logAtCall, (std::vector<std::string>{first, both}));
    EXPECT_EQ(testing::ReadBytes(logPath), both);
}

TEST_F(TrayMessageTest, TooltipIsCutToItsFirst63Characters) {
    struct Case {
        const char* what;
        std::string userName;
        std::int32_t enabled;
        std::string tip;
    };
    // Worked lengths: 41 n's plus ", 42 minutes remaining" (22 characters) is exactly 63. With 50
    // x's only 13 characters of the suffix fit: ", 42 minutes " or ", Quotamin di".
    const std::string name41(41, 'n');
    const std::string name50(50, 'x');
    const std::vector<Case> cases = {
        {"63 characters stay whole", name41, 1, name41 + ", 42 minutes remaining"},
        {"the minute count's words are lost", name50, 1, name50 + ", 42 minutes "},
        {"disabled", name50, 0, name50 + ", Quotamin di"},
    };
    // The shell refreshes only an icon it has.
    ASSERT_TRUE(Send(NIM_ADD));
    // Tip(i + 1) skips the record of the initial NIM_ADD.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        config.m_userName = cases[i].userName;
        config.m_enabled = cases[i].enabled;
        EXPECT_TRUE(Send(NIM_MODIFY));
        EXPECT_EQ(Tip(i + 1), cases[i].tip);
        EXPECT_EQ(Tip(i + 1).size(), 63u);
    }
}

}  // namespace
}  // namespace quotamin
