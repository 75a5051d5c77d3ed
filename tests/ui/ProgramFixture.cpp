/*
 * Builds the whole program for a test and reads its state back as a person would see it: the main
 * dialog's controls, the driver's timers, the message box in front, the settings file and the log.
 * Each constructor gives the app a trace log whose clock returns FixedTime on every call, so
 * LogLines strips one known stamp. The resource constructor hands the app a callback for the user
 * name; the books constructor hands it the books instead. StartProgram runs InitInstance under the
 * driver, and the destructor releases that run before any member is destroyed.
 */
#include "tests/ui/ProgramFixture.h"

#include <sstream>

#include "tests/support/SettingsBytes.h"
#include "ui/MainDialog.h"
#include "ui/ProgramResources.h"

namespace quotamin::testing {

namespace {

std::tm FixedTime() {
    std::tm time{};
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 11;
    time.tm_hour = 9;
    return time;
}

}  // namespace

bool RecordingTerminator::Record(const char* operation) {
    bool running = false;
    for (const TimerInfo& timer : m_ui.Timers()) {
        // Any timer with id 1 counts, whichever window owns it.
        running = running || timer.id == 1;
    }
    calls.push_back({operation, running});
    return accept;
}

ProgramTest::ProgramTest() : ProgramTest(ProgramResources()) {}

// The user-name callback reads userName at each call, so a test may change it before StartProgram.
ProgramTest::ProgramTest(ResourceTable resources)
    : windowSystem(std::move(resources)),
      logPath(system.File("quotamin.log")),
      app(system, windowSystem, terminator,
          TraceLog(logPath, [] { return std::optional(FixedTime()); }),
          [this] { return userName; }) {}

ProgramTest::ProgramTest(std::unique_ptr<SessionBooks> books)
    : windowSystem(ProgramResources()),
      logPath(system.File("quotamin.log")),
      app(system, windowSystem, terminator,
          TraceLog(logPath, [] { return std::optional(FixedTime()); }), std::move(books)) {}

ProgramTest::~ProgramTest() {
    // Released first, while app, terminator and the window system still exist.
    m_running.reset();
}

void ProgramTest::GivenSettings(const Settings& settings) {
    // Writes the four values with system.today as the day they were last set.
    WriteBytes(system.File("qm-" + userName + ".dat"),
               SettingsRecord(settings.enabled, settings.allowed, settings.remaining,
                              settings.logoff, system.today));
}

void ProgramTest::StartProgram() {
    m_running.emplace(ui.Start([this] { app.InitInstance(); }));
}

bool ProgramTest::ProgramEnded() {
    return ui.Finished();
}

WindowHandle ProgramTest::MainWindow() const {
    return ui.FindDialog(MainDialog::kTemplateId);
}

std::string ProgramTest::Status() const {
    return ui.TextOf(ui.ControlOf(MainWindow(), MainDialog::kStatusEditId));
}

std::string ProgramTest::PasswordText() const {
    return ui.TextOf(ui.ControlOf(MainWindow(), MainDialog::kPasswordEditId));
}

bool ProgramTest::MainShown() const {
    return ui.IsVisible(MainWindow());
}

bool ProgramTest::MinuteTimerRunning() const {
    for (const TimerInfo& timer : ui.Timers()) {
        if (timer.window == MainWindow() && timer.id == 1) {
            // The minute timer must tick every 60000 ms.
            EXPECT_EQ(timer.period, 60000u);
            return true;
        }
    }
    return false;
}

bool ProgramTest::HideTimerRunning() const {
    for (const TimerInfo& timer : ui.Timers()) {
        if (timer.window == MainWindow() && timer.id == 2) {
            return true;
        }
    }
    return false;
}

void ProgramTest::LogIn(const std::string& password) {
    ui.SetText(MainDialog::kPasswordEditId, password);
    ui.Click(MainDialog::kLoginButtonId);
}

void ProgramTest::ExpectMessage(const std::string& text) {
    const MessageBoxView box = ui.TopMessageBox();
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, "diduvavi");
    // EXPECT failures do not stop the test, so OK is pressed even when a check fails.
    EXPECT_EQ(box.type, 0u);
    box.PressOk();
}

Settings ProgramTest::SavedSettings() {
    const std::string bytes = ReadBytes(system.File("qm-" + userName + ".dat"));
    EXPECT_EQ(bytes.size(), 20u);
    // Four int32 values at offsets 0, 4, 8 and 12; the day follows at 16.
    return {Int32At(bytes, 0), Int32At(bytes, 4), Int32At(bytes, 8), Int32At(bytes, 12)};
}

std::int32_t ProgramTest::SavedDay() {
    return Int32At(ReadBytes(system.File("qm-" + userName + ".dat")), 16);
}

std::vector<std::string> ProgramTest::LogLines() {
    std::vector<std::string> lines;
    std::istringstream in(ReadBytes(logPath));
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(line.substr(0, 19), "12/11/26 09:00:00: ");
        EXPECT_EQ(line.back(), '\r');
        // getline drops the '\n'; substr then skips the 19-character stamp and the trailing '\r',
        // so a 25-character line keeps 5.
        lines.push_back(line.substr(19, line.size() - 20));
    }
    return lines;
}

}  // namespace quotamin::testing
