// The main window as the face of books that are kept elsewhere (the Linux
// system service): it shows what the books say when they say it, leaves the
// counting to them, and tells them when the administration closes.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "core/MinuteTick.h"
#include "core/SessionBooks.h"
#include "tests/support/StatusTexts.h"
#include "tests/ui/ProgramFixture.h"
#include "ui/AdminDialog.h"
#include "ui/MainDialog.h"

namespace quotamin::testing {
namespace {

// Books whose events the test scripts: each tick of the window's minute timer
// (which such books do not count by) delivers the next one, on the window's
// thread, as a bus signal would arrive.
class ScriptedBooks final : public SessionBooks {
  public:
    struct Shared {
        StatusReport status{"\r\nYou still have 30 minutes remaining before you will be logged off",
                            false, true};
        std::string tooltip = "bob, 30 minutes remaining";
        LoginOutcome login;
        std::deque<std::function<void(MinuteTickSteps&)>> events;
        std::vector<bool> endedAdministrations;
    };

    explicit ScriptedBooks(Shared& shared) : m_shared(shared) {}

    void Start(MinuteTickSteps& window) override { m_window = &window; }
    void MinuteTimerTick() override {
        if (!m_shared.events.empty()) {
            auto event = std::move(m_shared.events.front());
            m_shared.events.pop_front();
            event(*m_window);
        }
    }
    StatusReport Evaluate() override { return m_shared.status; }
    std::string TooltipText() override { return m_shared.tooltip; }
    LoginOutcome Login(const std::string&) override { return m_shared.login; }
    RationSettings Settings() override { return {"bob", 60, 30, 1, 1}; }
    void ApplySettings(std::int32_t, std::int32_t, bool, bool) override {}
    PasswordChangeOutcome ChangePassword(const std::string&, const std::string&,
                                         const std::string&) override {
        return PasswordChangeOutcome::Saved;
    }
    void EndAdministration(bool stopRationing) override {
        m_shared.endedAdministrations.push_back(stopRationing);
    }
    bool EndsByLogOff() override { return true; }
    bool RationingEnabled() override { return true; }

  private:
    Shared& m_shared;
    MinuteTickSteps* m_window = nullptr;
};

class BooksElsewhereTest : public ProgramTest {
  protected:
    BooksElsewhereTest() : ProgramTest(std::make_unique<ScriptedBooks>(books)) {}

    // The event the books deliver at the next minute: a new status, shown as
    // the window shows its own.
    void NextStatus(StatusReport status, std::string tooltip) {
        books.events.push_back([this, status, tooltip](MinuteTickSteps& window) {
            books.status = status;
            books.tooltip = tooltip;
            window.RefreshTrayIcon();
            window.UpdateStatus();
        });
    }

    // Static, so that it is there before the base is built with books that refer to it.
    static inline ScriptedBooks::Shared books;

    void SetUp() override { books = {}; }
};

TEST_F(BooksElsewhereTest, TheBooksStatusShowsWhenTheySayItAndTheWindowCountsNothing) {
    StartProgram();
    EXPECT_EQ(Status(), books.status.text);
    Minutes(1);
    EXPECT_FALSE(MainShown()) << "the hide timer's second is over";
    NextStatus({WarningStatus(5), true, true}, "bob, 5 minutes remaining");
    Minutes(1);
    EXPECT_TRUE(MainShown());
    EXPECT_EQ(Status(), WarningStatus(5));
    EXPECT_STREQ(ui.NotifyIconCalls().back().data.szTip, "bob, 5 minutes remaining");
    // An end verdict among the books' news is theirs to act on, not the window's.
    NextStatus({kEndStatus, true, false}, "bob, 0 minutes remaining");
    Minutes(1);
    EXPECT_EQ(Status(), kEndStatus);
    EXPECT_TRUE(terminator.calls.empty());
    EXPECT_TRUE(MinuteTimerRunning());
}

TEST_F(BooksElsewhereTest, ALogOffTheBooksAskForEndsTheSessionOnceWithTheTimerStopped) {
    StartProgram();
    books.events.push_back([](MinuteTickSteps& window) {
        window.StopMinuteTimer();
        window.EndSession();
    });
    Minutes(3);
    ASSERT_EQ(terminator.calls.size(), 1u);
    EXPECT_EQ(terminator.calls[0].operation, "LogOff");
    EXPECT_FALSE(terminator.calls[0].minuteTimerRunning);
}

TEST_F(BooksElsewhereTest, ALoginTheBooksPutOffShowsTheirWordsAndChangesNothing) {
    books.login = {LoginOutcome::Kind::TryLater, 8,
                   "Too many wrong passwords - try again in 8 seconds"};
    StartProgram();
    LogIn("guess");
    ExpectMessage("Too many wrong passwords - try again in 8 seconds");
    EXPECT_EQ(PasswordText(), "guess");
    EXPECT_TRUE(MinuteTimerRunning());
    EXPECT_EQ(ui.FindDialog(AdminDialog::kTemplateId), WindowHandle{});
    EXPECT_TRUE(books.endedAdministrations.empty());
}

TEST_F(BooksElsewhereTest, TheAdministrationsEndAndAStopAreToldToTheBooks) {
    books.login.kind = LoginOutcome::Kind::Accepted;
    StartProgram();
    LogIn("quiltbay");
    ASSERT_NE(ui.FindDialog(AdminDialog::kTemplateId), WindowHandle{});
    ui.Click(IDCANCEL);
    EXPECT_EQ(books.endedAdministrations, std::vector<bool>{false});
    EXPECT_TRUE(MinuteTimerRunning());

    LogIn("quiltbay");
    ui.Click(AdminDialog::kShutdownProgramButtonId);
    ExpectMessage("Remember to restart Quotamin if you want to ration this session.");
    EXPECT_TRUE(ProgramEnded());
    EXPECT_EQ(books.endedAdministrations, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace quotamin::testing
