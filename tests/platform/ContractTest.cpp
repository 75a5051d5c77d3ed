// The behaviour that the program relies on from any window system, run against
// each backend: the headless one everywhere, the Win32 one in the Windows build
// (under Wine), the Qt one in the Linux build (its own test program, on Xvfb).
// Every behaviour of the headless window system that a test of
// the program relies on is a row of this table, so the headless model cannot
// drift from Win32 without a row failing.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>

#include "platform/NotifyIcon.h"
#include "platform/dialogmanager/DialogUnits.h"
#include "tests/platform/ProbeDialog.h"
#include "tests/platform/UiDriver.h"

namespace quotamin {

// gtest finds these two printers by argument-dependent lookup in quotamin. They print the Rect and
// MenuItem values compared below (rectangles and system menus) in failure messages.
void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "{" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom
         << "}";
}

void PrintTo(const MenuItem& item, std::ostream* out) {
    *out << "{flags " << item.flags << ", id " << item.id << ", \"" << item.text << "\"}";
}

namespace test {
namespace {

using namespace std::chrono_literals;

// The result the probe holds until DoModal returns. Ended waits for it to change; rows also check
// that it is still this value when the dialog must not have ended.
constexpr std::intptr_t kRunning = -100;

// Everything a row works on. The code under test holds it too, so that a row
// whose windows do not end leaves it behind whole instead of pulling it away.
struct Row {
    // Made before the probe, which is built on this driver's window system.
    std::unique_ptr<UiDriver> ui;
    EventLog log;
    // Optional so the probe can be built in place once the driver exists.
    std::optional<ProbeDialog> probe;
    // Atomic because the UI thread writes DoModal's result while the test thread reads it.
    std::atomic<std::intptr_t> result{kRunning};
};

// References into the Row plus the dialog's template, handed to each case's run. It lives only as
// long as the test body.
struct Context {
    UiDriver& ui;
    EventLog& log;
    ProbeDialog& probe;
    std::atomic<std::intptr_t>& result;
    const DialogTemplate& dialogTemplate;

    ::testing::AssertionResult Ended() {
        // Waits until DoModal has stored a result, whatever it is; rows then check the value.
        return ui.WaitFor("the probe dialog to end", [&] { return result.load() != kRunning; });
    }
    ::testing::AssertionResult Logged(const std::string& event, int times = 1) {
        // Counts every occurrence logged so far, so passing a higher times waits for new
        // occurrences. For example, ticks + 2 waits for two more timer lines.
        return ui.WaitFor(
            "\"" + event + "\" in the probe's log " + std::to_string(times) + " time(s)",
            [&] { return log.Count(event) >= times; });
    }
    // Index of the first occurrence in the log. An event that was never logged gives the log's
    // length.
    int Position(const std::string& event) const {
        std::vector<std::string> events = log.Events();
        return static_cast<int>(std::find(events.begin(), events.end(), event) - events.begin());
    }
    // A plain pointer, so the lambdas run on the UI thread can capture it by value.
    WindowSystem* System() { return &ui.System(); }
};

// One contract row: which template the probe uses, the timers it starts, and the steps run against
// the open dialog.
struct ContractCase {
    const char* name;
    int templateId;
    std::vector<ProbeTimer> timers;
    std::function<void(Context&)> run;
};

// The pixel that kProbeCopies leave at client pixel (x, y): a bitmap pixel,
// or nothing where no copy took one from inside the bitmap.
std::optional<std::pair<int, int>> CopiedBitmapPixel(int x, int y) {
    // The probe bitmap's size; the resource row checks the same 7 by 5.
    constexpr int kWidth = 7, kHeight = 5;
    std::optional<std::pair<int, int>> pixel;
    // Every copy is tried, and a later copy that covers the pixel overwrites an earlier one. A
    // copy whose source falls outside the bitmap leaves the earlier pixel as it was.
    for (const ProbeCopy& copy : kProbeCopies) {
        const int i = x - copy.x, j = y - copy.y;
        if (i < 0 || j < 0 || i >= copy.cx || j >= copy.cy) {
            continue;
        }
        // A stretched copy scales the offset by integer division. For example, with cx 14, scx 7
        // and i 5, sx gets copy.sx + 35 / 14 = copy.sx + 2.
        const int sx = copy.sx + (copy.stretch ? i * copy.scx / copy.cx : i);
        const int sy = copy.sy + (copy.stretch ? j * copy.scy / copy.cy : j);
        // Sources past the right or bottom edge of the 7 by 5 bitmap give no pixel.
        if (sx < kWidth && sy < kHeight) {
            pixel = std::pair(sx, sy);
        }
    }
    return pixel;
}

// Builds the icon data with everything fixed except the window and the id. The shell row can then
// refer to icon 128 or 129.
NotifyIconData ProbeIcon(WindowSystem& system, WindowHandle window, std::uint32_t id) {
    NotifyIconData data;
    data.cbSize = 88;
    data.hWnd = window;
    data.uID = id;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_USER + 2;
    data.hIcon = system.LoadIcon(PROBE_ICON);
    std::strcpy(data.szTip, "probe");
    return data;
}

// Every row runs once for each backend that Backends lists for this build.
const ContractCase kCases[] = {
    {"EnterWithoutDefaultButtonIsOk",
     kProbeTemplate,
     {},
     [](Context& c) {
         c.ui.SetText(kNameEdit, "Ann");
         // The template has no default button, so Enter must act as OK and end the dialog with
         // IDOK.
         c.ui.PressEnter();
         ASSERT_TRUE(c.Ended());
         EXPECT_EQ(c.result.load(), IDOK);
         EXPECT_TRUE(c.Logged("p ok Ann"));
         // The OK handler logs the typed name before the window is destroyed.
         EXPECT_LT(c.Position("p ok Ann"), c.Position("p destroy"));
     }},
    {"EnterWithDefaultButtonSendsItsCommand",
     kProbeWithDefaultTemplate,
     {},
     [](Context& c) {
         // Enter goes to the default button as its command, and the dialog stays open. The result
         // must therefore still be kRunning.
         c.ui.PressEnter();
         ASSERT_TRUE(c.Logged("p default button"));
         EXPECT_EQ(c.result.load(), kRunning);
         c.ui.PressEscape();
         ASSERT_TRUE(c.Ended());
         EXPECT_EQ(c.result.load(), IDCANCEL);
     }},
    {"EscapeIsCancel",
     kProbeTemplate,
     {},
     [](Context& c) {
         c.ui.PressEscape();
         ASSERT_TRUE(c.Ended());
         EXPECT_EQ(c.result.load(), IDCANCEL);
         EXPECT_TRUE(c.Logged("p cancel"));
     }},
    {"CloseBoxIsCancel",
     kProbeTemplate,
     {},
     [](Context& c) {
         c.ui.PressCloseBox();
         ASSERT_TRUE(c.Ended());
         EXPECT_EQ(c.result.load(), IDCANCEL);
         EXPECT_TRUE(c.Logged("p cancel"));
     }},
    {"EndDialogEndsOnceTheHandlerHasReturned",
     kProbeTemplate,
     {},
     [](Context& c) {
         // The handler calls EndDialog with 7 and then logs another line. That line must come
         // before "p destroy", so EndDialog does not tear the window down while the handler runs.
         c.ui.Click(kEndWithSeven);
         ASSERT_TRUE(c.Ended());
         EXPECT_EQ(c.result.load(), 7);
         ASSERT_TRUE(c.Logged("p destroy"));
         EXPECT_LT(c.Position("p after EndDialog"), c.Position("p destroy"));
     }},
    // The one row that depends on the clock: the timers are far enough apart
    // for a busy machine, and a timer that is late is late in due order.
    {"TimersFireInOrderOfDueTime",
     kProbeTemplate,
     {{1, 400, true}, {2, 100, true}},
     [](Context& c) {
         // 700 ms covers both due times, 100 ms for timer 2 and 400 ms for timer 1. The
         // later-started timer 2 must fire first, and each must be logged exactly once.
         c.ui.AdvanceBy(700ms);
         ASSERT_TRUE(c.Logged("p timer 1"));
         ASSERT_TRUE(c.Logged("p timer 2"));
         EXPECT_LT(c.Position("p timer 2"), c.Position("p timer 1"));
         EXPECT_EQ(c.log.Count("p timer 1"), 1);
         EXPECT_EQ(c.log.Count("p timer 2"), 1);
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    {"MessageBoxIsANestedModalLoopThatTimersGoOnIn",
     kProbeTemplate,
     {{3, 50, false}},
     [](Context& c) {
         // Timer 3 runs every 50 ms and must keep firing while the box's own loop runs. Asking for
         // two more ticks in 300 ms leaves slack for a slow machine.
         c.ui.Click(kShowBox);
         ASSERT_TRUE(c.ui.WaitFor("a message box", [&] { return c.ui.TopMessageBox().open; }));
         SeenMessageBox box = c.ui.TopMessageBox();
         EXPECT_EQ(box.caption, c.ui.System().ApplicationName());
         EXPECT_EQ(box.text, "Hello from p");
         EXPECT_EQ(box.owner, c.probe.Window());
         // The box's owner is disabled while the box is open, and is enabled again after the box
         // is answered.
         EXPECT_FALSE(c.ui.IsEnabled(c.probe.Window()));
         const int ticks = c.log.Count("p timer 3");
         c.ui.AdvanceBy(300ms);
         EXPECT_TRUE(c.Logged("p timer 3", ticks + 2));
         EXPECT_EQ(c.log.Count("p box closed"), 0);
         c.ui.AnswerMessageBox();
         ASSERT_TRUE(c.Logged("p box closed"));
         EXPECT_TRUE(c.ui.WaitFor("the probe enabled again",
                                  [&] { return c.ui.IsEnabled(c.probe.Window()); }));
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    // The minute tick's own handler may show a message box (a failed save):
    // the minute timer goes on ticking in that box's loop.
    {"ATimerTicksOnInTheMessageBoxThatItsOwnHandlerShows",
     kProbeTemplate,
     {{4, 50, false, true}},
     [](Context& c) {
         // Timer 4's handler shows a box ("Tick from p"). The same timer must keep ticking inside
         // that box's loop, and the handler must not resume before the box is answered.
         c.ui.AdvanceBy(100ms);
         ASSERT_TRUE(c.ui.WaitFor("a message box", [&] { return c.ui.TopMessageBox().open; }));
         EXPECT_EQ(c.ui.TopMessageBox().text, "Tick from p");
         const int ticks = c.log.Count("p timer 4");
         c.ui.AdvanceBy(300ms);
         EXPECT_TRUE(c.Logged("p timer 4", ticks + 2));
         EXPECT_EQ(c.log.Count("p timer box closed"), 0);
         c.ui.AnswerMessageBox();
         ASSERT_TRUE(c.Logged("p timer box closed"));
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    {"NestedDialogIsOwnedByTheDialogInFrontAndDisablesIt",
     kProbeTemplate,
     {},
     [](Context& c) {
         // Escape goes to the dialog in front, so it ends the nested one. That is logged as "ended
         // 2", IDCANCEL's value, while the outer probe stays running.
         c.ui.Click(kOpenNested);
         ASSERT_TRUE(c.Logged("p.nested open"));
         ASSERT_TRUE(c.ui.WaitFor("two windows open", [&] { return c.ui.OpenWindows() == 2; }));
         EXPECT_FALSE(c.ui.IsEnabled(c.probe.Window()));
         c.ui.PressEscape();
         ASSERT_TRUE(c.Logged("p nested ended 2"));
         EXPECT_TRUE(c.ui.WaitFor("the probe enabled again",
                                  [&] { return c.ui.IsEnabled(c.probe.Window()); }));
         EXPECT_EQ(c.result.load(), kRunning);
         c.ui.PressEscape();
         ASSERT_TRUE(c.Ended());
         EXPECT_EQ(c.result.load(), IDCANCEL);
     }},
    // A message box is a dialog: EndDialog ends it with its code, and
    // WM_CLOSE with Cancel, though it has only an OK button (so Wine has it).
    {"AMessageBoxEndsOnEndDialogWithItsCodeAndOnWmCloseWithCancel",
     kProbeTemplate,
     {},
     [](Context& c) {
         // The first step closes the box with WM_CLOSE and expects IDCANCEL; the second ends it
         // with EndDialog 5 and expects 5.
         struct Step {
             const char* what;
             bool close;  // WM_CLOSE, or else EndDialog with 5
             int answer;
         };
         const Step steps[] = {{"WM_CLOSE", true, IDCANCEL}, {"EndDialog", false, 5}};
         WindowSystem* system = c.System();
         const WindowHandle probe = c.probe.Window();
         int shown = 0;
         for (const Step& step : steps) {
             SCOPED_TRACE(step.what);
             c.ui.Click(kShowBox);
             ASSERT_TRUE(c.ui.WaitFor("a message box", [&] { return c.ui.TopMessageBox().open; }));
             const WindowHandle box = c.ui.TopWindow();
             const bool close = step.close;
             // Runs on the probe's UI thread, and the answer comes back as an optional. Both
             // branches give true when they went through.
             const std::optional<bool> taken = c.ui.OnUi(probe, [system, box, close] {
                 if (close) {
                     system->SendMessage(box, WM_CLOSE, 0, 0);
                     return true;
                 }
                 return system->EndDialog(box, 5);
             });
             EXPECT_EQ(taken, true);
             // The count rises with each step, so the second step waits for the second "box
             // closed", not the first.
             ASSERT_TRUE(c.Logged("p box closed", ++shown));
             const std::vector<std::string> events = c.log.Events();
             // Searches from the end, so each step sees its own answer and not the previous
             // step's.
             const auto answered = std::find_if(events.rbegin(), events.rend(), [](const auto& e) {
                 return e.rfind("p box answered ", 0) == 0;
             });
             EXPECT_EQ(answered == events.rend() ? std::string() : *answered,
                       "p box answered " + std::to_string(step.answer));
         }
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    {"AMessageBoxOfANestedDialogIsOwnedByItAndDisablesBoth",
     kProbeTemplate,
     {},
     [](Context& c) {
         c.ui.Click(kOpenNested);
         ASSERT_TRUE(c.Logged("p.nested open"));
         ASSERT_TRUE(c.ui.WaitFor("two windows open", [&] { return c.ui.OpenWindows() == 2; }));
         const WindowHandle nested = c.ui.TopWindow();
         c.ui.Click(kShowBox);
         ASSERT_TRUE(c.ui.WaitFor("a message box", [&] { return c.ui.TopMessageBox().open; }));
         SeenMessageBox box = c.ui.TopMessageBox();
         // The box belongs to the nested dialog, and both dialogs are disabled while it is open.
         EXPECT_EQ(box.owner, nested);
         EXPECT_EQ(box.caption, c.ui.System().ApplicationName());
         EXPECT_EQ(box.text, "Hello from p.nested");
         EXPECT_FALSE(c.ui.IsEnabled(nested));
         EXPECT_FALSE(c.ui.IsEnabled(c.probe.Window()));
         c.ui.AnswerMessageBox();
         ASSERT_TRUE(c.Logged("p.nested box closed"));
         EXPECT_TRUE(c.ui.WaitFor("the nested dialog enabled again",
                                  [&] { return c.ui.IsEnabled(nested); }));
         // After the box is answered, only the nested dialog is enabled again; the probe stays
         // disabled while the nested dialog is still modal over it.
         EXPECT_FALSE(c.ui.IsEnabled(c.probe.Window()));
         c.ui.PressEscape();
         ASSERT_TRUE(c.Logged("p nested ended 2"));
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    {"TheWindowInFrontIsActiveAndItsOwnerIsActiveAgainWhenItEnds",
     kProbeTemplate,
     {},
     [](Context& c) {
         // Activation follows the front window, from probe to nested dialog to box, and then back
         // down as each one ends.
         const WindowHandle probe = c.probe.Window();
         EXPECT_TRUE(
             c.ui.WaitFor("the probe active", [&] { return c.ui.ActiveWindow() == probe; }));
         c.ui.Click(kOpenNested);
         ASSERT_TRUE(c.ui.WaitFor("two windows open", [&] { return c.ui.OpenWindows() == 2; }));
         const WindowHandle nested = c.ui.TopWindow();
         EXPECT_TRUE(c.ui.WaitFor("the nested dialog active",
                                  [&] { return c.ui.ActiveWindow() == nested; }));
         c.ui.Click(kShowBox);
         ASSERT_TRUE(c.ui.WaitFor("a message box", [&] { return c.ui.TopMessageBox().open; }));
         const WindowHandle box = c.ui.TopWindow();
         EXPECT_TRUE(
             c.ui.WaitFor("the message box active", [&] { return c.ui.ActiveWindow() == box; }));
         c.ui.AnswerMessageBox();
         EXPECT_TRUE(c.ui.WaitFor("the nested dialog active again",
                                  [&] { return c.ui.ActiveWindow() == nested; }));
         c.ui.PressEscape();
         ASSERT_TRUE(c.Logged("p nested ended 2"));
         EXPECT_TRUE(
             c.ui.WaitFor("the probe active again", [&] { return c.ui.ActiveWindow() == probe; }));
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    {"ShowWindowHidesAndShowsAndSetWindowPosPutsItOnTop",
     kProbeTemplate,
     {},
     [](Context& c) {
         WindowSystem* system = c.System();
         const WindowHandle probe = c.probe.Window();
         EXPECT_TRUE(c.ui.IsVisible(probe));
         EXPECT_FALSE(c.ui.IsTopmost(probe));
         // ShowWindow tells whether the window was visible before.
         EXPECT_EQ(c.ui.OnUi(probe, [system, probe] { return system->ShowWindow(probe, SW_HIDE); }),
                   true);
         EXPECT_FALSE(c.ui.IsVisible(probe));
         EXPECT_EQ(c.ui.OnUi(probe, [system, probe] { return system->ShowWindow(probe, SW_HIDE); }),
                   false);
         EXPECT_EQ(c.ui.OnUi(probe,
                             [system, probe] {
                                 const bool before = system->ShowWindow(probe, SW_SHOWNORMAL);
                                 // Showing alone is not relied on to activate the window;
                                 // SetForegroundWindow makes it active again before the check.
                                 system->SetForegroundWindow(probe);
                                 return before;
                             }),
                   false);
         EXPECT_TRUE(c.ui.IsVisible(probe));
         EXPECT_TRUE(
             c.ui.WaitFor("the probe active", [&] { return c.ui.ActiveWindow() == probe; }));
         EXPECT_EQ(c.ui.OnUi(probe,
                             [system, probe] {
                                 // With SWP_NOSIZE | SWP_NOMOVE the zero sizes and positions are
                                 // ignored, and only the topmost state changes.
                                 return system->SetWindowPos(probe, HWND_TOPMOST, 0, 0, 0, 0,
                                                             SWP_NOSIZE | SWP_NOMOVE);
                             }),
                   true);
         EXPECT_TRUE(c.ui.IsTopmost(probe));
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    {"AnErrorInAHandlerIsReportedAndTheProgramGoesOn",
     kProbeTemplate,
     {},
     [](Context& c) {
         c.ui.Click(kFail);
         ASSERT_TRUE(c.ui.WaitFor("a message box", [&] { return c.ui.TopMessageBox().open; }));
         SeenMessageBox box = c.ui.TopMessageBox();
         // The report text must name both the error and the dialog and command it arose in, and
         // the box must belong to the probe.
         EXPECT_NE(box.text.find("C:\\WINDOWS\\probe.dat - Can't read file"), std::string::npos)
             << box.text;
         EXPECT_NE(box.text.find("dialog 900, command 1204"), std::string::npos) << box.text;
         EXPECT_EQ(box.owner, c.probe.Window());
         c.ui.AnswerMessageBox();
         // After the box is answered only the probe is open, and it still ends normally with
         // IDCANCEL.
         ASSERT_TRUE(c.ui.WaitFor("one window open", [&] { return c.ui.OpenWindows() == 1; }));
         c.ui.PressEscape();
         ASSERT_TRUE(c.Ended());
         EXPECT_EQ(c.result.load(), IDCANCEL);
     }},
    {"AClickTogglesACheckBoxAndChecksOneRadioButtonOfItsGroup",
     kProbeTemplate,
     {},
     [](Context& c) {
         struct Step {
             int click;
             int check, radioA, radioB;
         };
         // The check box toggles on each click. A click on a radio button checks it and unchecks
         // the other, and clicking one already checked leaves it checked. For example, the fifth
         // step clicks B again and A stays unchecked.
         const Step steps[] = {{kCheckBox, 1, 0, 0}, {kRadioA, 1, 1, 0}, {kRadioB, 1, 0, 1},
                               {kCheckBox, 0, 0, 1}, {kRadioB, 0, 0, 1}, {kRadioA, 0, 1, 0}};
         int clicks = 0;
         for (const Step& step : steps) {
             SCOPED_TRACE("click " + std::to_string(++clicks) + " on " +
                          std::to_string(step.click));
             c.ui.Click(step.click);
             // The expected count for this control is the number of steps so far that clicked it.
             // At the fourth click, on the check box, that is 2.
             EXPECT_TRUE(
                 c.Logged("p command " + std::to_string(step.click),
                          static_cast<int>(std::count_if(steps, steps + clicks, [&](const Step& s) {
                              return s.click == step.click;
                          }))));
             EXPECT_EQ(c.ui.Check(kCheckBox), step.check);
             EXPECT_EQ(c.ui.Check(kRadioA), step.radioA);
             EXPECT_EQ(c.ui.Check(kRadioB), step.radioB);
             // A click also moves the focus to the clicked control.
             EXPECT_EQ(c.ui.FocusedControlId(), step.click);
         }
         // One notification per click, none for anything else.
         EXPECT_EQ(c.log.Count("p command 1207"), 2);
         EXPECT_EQ(c.log.Count("p command 1208"), 2);
         EXPECT_EQ(c.log.Count("p command 1209"), 2);
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    {"TheFocusStartsOnTheFirstTabStopAndTabMovesItInTemplateOrder",
     kProbeTemplate,
     {},
     [](Context& c) {
         // The focus starts on the name box, the first tab stop.
         ASSERT_TRUE(c.ui.WaitFor("the focus on the name box",
                                  [&] { return c.ui.FocusedControlId() == kNameEdit; }));
         // The disabled button is no stop; after the last one the first comes again.
         for (int id : {kOpenNested, kShowBox, kFail, kEndWithSeven, kCheckBox, kRadioA, kRadioB,
                        kNameEdit}) {
             c.ui.PressTab();
             EXPECT_TRUE(c.ui.WaitFor("the focus on control " + std::to_string(id),
                                      [&] { return c.ui.FocusedControlId() == id; }));
         }
         // Moving the focus is no command, nor does it check a radio button.
         const std::vector<std::string> events = c.log.Events();
         // No command is logged at all while tabbing, and neither radio button became checked.
         EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                 [](const std::string& e) { return e.rfind("p command", 0) == 0; }),
                   0);
         EXPECT_EQ(c.ui.Check(kRadioA), BST_UNCHECKED);
         EXPECT_EQ(c.ui.Check(kRadioB), BST_UNCHECKED);
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    {"ControlsSitWhereTheirTemplatePutsThemInDialogUnits",
     kProbeWithDefaultTemplate,
     {},
     [](Context& c) {
         // The backend's mapping must match the shared MapDialogRect for each rectangle, including
         // one with negative units.
         const DialogBaseUnits base = c.ui.BaseUnits();
         for (const Rect& units : {Rect{0, 0, 4, 8}, Rect{1, 1, 3, 5}, Rect{88, 137, 153, 151},
                                   Rect{-3, -5, 7, 9}, Rect{2, 3, 6, 7}}) {
             EXPECT_EQ(c.ui.MapDialogRect(units), MapDialogRect(units, base));
         }
         // The client area and every control's rectangle must match what the template gives with
         // the same base units.
         EXPECT_EQ(c.ui.ClientRect(), ClientRect(c.dialogTemplate, base));
         for (const ControlTemplate& control : c.dialogTemplate.controls) {
             EXPECT_EQ(c.ui.ControlRect(control.id), ControlRect(control, base))
                 << "control " << control.id;
         }
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    {"ErasingPaintsThePlainBackgroundAndCopiesLeaveTheirBitmapsPixels",
     kProbeTemplate,
     {},
     [](Context& c) {
         // Waits for a fresh erase after the repaint, so the pixels read come from a full paint.
         const int erased = c.log.Count("p erased");
         c.ui.Repaint();
         ASSERT_TRUE(c.Logged("p erased", erased + 1));
         const std::uint32_t background = c.ui.DialogBackground();
         int wrong = 0;
         std::ostringstream first;
         // Every pixel of the area from x 15 to 99 and y 55 to 74 is checked. Each must be the
         // bitmap pixel that CopiedBitmapPixel gives, or the dialog background where no copy
         // landed.
         for (int y = 55; y < 75; ++y) {
             for (int x = 15; x < 100; ++x) {
                 const auto source = CopiedBitmapPixel(x, y);
                 const std::uint32_t expected =
                     source ? c.ui.BitmapPixel(PROBE_SMALL_BITMAP, source->first, source->second)
                            : background;
                 const std::uint32_t seen = c.ui.PixelAt(x, y);
                 // Every wrong pixel is counted, but only the first five are described, to keep
                 // the message short.
                 if (seen != expected && ++wrong <= 5) {
                     first << " (" << x << ", " << y << "): " << std::hex << seen << " for "
                           << expected << std::dec;
                 }
             }
         }
         EXPECT_EQ(wrong, 0) << "first wrong pixels:" << first.str();
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    // Memory contexts as GDI makes them: one for no context (the screen's)
    // but none for a handle that is no context; each starts with the stock
    // bitmap; no null bitmap is selected; a bitmap still selected is not
    // deleted (Windows refuses, Wine defers the deletion until it is
    // selected out).
    {"MemoryContextsAreMadeAndTakeBitmapsAsGdiHasIt",
     kProbeTemplate,
     {},
     [](Context& c) {
         struct Seen {
             bool forNoContext = false, forNoSuchContext = true, stockFirst = false,
                  nullRefused = false, keptWhileSelected = false, selectedBack = false;
         };
         WindowSystem* system = c.System();
         const std::optional<Seen> seen = c.ui.OnUi(c.probe.Window(), [system] {
             Seen s;
             // A null context asks for one that is compatible with the screen, and a real context
             // must come back.
             const DcHandle memory = system->CreateCompatibleDC(DcHandle{});
             s.forNoContext = memory != DcHandle{};
             // A value that is no context must give the null handle. It is deleted only if a
             // context was made anyway.
             const DcHandle none = system->CreateCompatibleDC(static_cast<DcHandle>(0x0BADDC00));
             s.forNoSuchContext = none != DcHandle{};
             if (none != DcHandle{}) {
                 system->DeleteDC(none);
             }
             const BitmapHandle bitmap = system->LoadBitmap(PROBE_SMALL_BITMAP);
             // The first selection returns the stock bitmap that the context started with, which
             // is neither null nor the probe bitmap.
             const BitmapHandle stock = system->SelectObject(memory, bitmap);
             s.stockFirst = stock != BitmapHandle{} && stock != bitmap;
             // Selecting null must fail and leave the probe bitmap selected; the later
             // selectedBack depends on that.
             s.nullRefused = system->SelectObject(memory, BitmapHandle{}) == BitmapHandle{};
             // Deleting while the bitmap is still selected must leave it readable, with its width
             // still 7.
             system->DeleteObject(bitmap);
             BitmapInfo info;
             s.keptWhileSelected = system->GetObject(bitmap, info) && info.bmWidth == 7;
             // Selecting the stock bitmap back returns the probe bitmap, which shows it was still
             // selected. It can then be deleted for good.
             s.selectedBack = system->SelectObject(memory, stock) == bitmap;
             system->DeleteDC(memory);
             system->DeleteObject(bitmap);
             return s;
         });
         ASSERT_TRUE(seen.has_value());
         EXPECT_TRUE(seen->forNoContext);
         EXPECT_FALSE(seen->forNoSuchContext);
         EXPECT_TRUE(seen->stockFirst);
         EXPECT_TRUE(seen->nullRefused);
         EXPECT_TRUE(seen->keptWhileSelected);
         EXPECT_TRUE(seen->selectedBack);
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    // Only a memory context takes a bitmap: the probe tries it on the context
    // that erasing brings.
    {"AWindowsContextTakesNoBitmap",
     kProbeTemplate,
     {},
     [](Context& c) {
         // The probe tries to select a bitmap into the context it gets for erasing, and logs when
         // that succeeds; the log must show no success.
         const int erased = c.log.Count("p erased");
         c.ui.Repaint();
         ASSERT_TRUE(c.Logged("p erased", erased + 1));
         EXPECT_EQ(c.log.Count("p window context took a bitmap"), 0);
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    {"TheDefaultProcedureMinimisesAndRestoresOnSystemCommands",
     kProbeTemplate,
     {},
     [](Context& c) {
         WindowSystem* system = c.System();
         const WindowHandle window = c.probe.Window();
         // Sends the system command and then polls until IsIconic matches: true after SC_MINIMIZE,
         // false after anything else. value_or(false) keeps polling when OnUi gives no answer.
         const auto iconicAfter = [&](std::uint32_t command) {
             c.ui.OnUi(window, [system, window, command] {
                 return system->SendMessage(window, WM_SYSCOMMAND, command, 0);
             });
             return c.ui.WaitFor("the probe iconic as the command leaves it", [&] {
                 return c.ui
                     .OnUi(window,
                           [system, window, command] {
                               return system->IsIconic(window) == (command == SC_MINIMIZE);
                           })
                     .value_or(false);
             });
         };
         EXPECT_TRUE(iconicAfter(SC_MINIMIZE));
         EXPECT_TRUE(iconicAfter(SC_RESTORE));
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    // A dialog's class has no background brush (its dialog manager erases
    // with the dialog colour instead), so the default procedure has nothing
    // to fill a minimised dialog's icon with.
    {"TheDefaultProcedureLeavesADialogsIconBackgroundAlone",
     kProbeTemplate,
     {},
     [](Context& c) {
         WindowSystem* system = c.System();
         const WindowHandle window = c.probe.Window();
         const std::optional<LResult> erased = c.ui.OnUi(window, [system, window] {
             const DcHandle memory = system->CreateCompatibleDC(DcHandle{});
             // The memory context stands in as the icon's context. The default procedure must
             // return 0, since it has no brush to fill it with.
             const LResult result =
                 system->SendMessage(window, WM_ICONERASEBKGND, static_cast<WParam>(memory), 0);
             system->DeleteDC(memory);
             return result;
         });
         EXPECT_EQ(erased, LResult{0});
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    {"TheShellTakesOnlyIconActionsThatFitTheIconsItHas",
     kProbeTemplate,
     {},
     [](Context& c) {
         struct Step {
             std::uint32_t message;
             std::uint32_t id;
             bool accepted;
         };
         // The shell refuses a modify or delete before the add, a second add of 128, and a modify
         // of the unknown icon 129. It takes a modify and a delete of 128 once it is added, and
         // refuses both again after the delete.
         const Step steps[] = {
             {NIM_MODIFY, 128, false}, {NIM_DELETE, 128, false}, {NIM_ADD, 128, true},
             {NIM_ADD, 128, false},    {NIM_MODIFY, 129, false}, {NIM_MODIFY, 128, true},
             {NIM_DELETE, 128, true},  {NIM_DELETE, 128, false}, {NIM_MODIFY, 128, false},
         };
         WindowSystem* system = c.System();
         const WindowHandle window = c.probe.Window();
         int step = 0;
         for (const Step& s : steps) {
             const std::optional<bool> accepted = c.ui.OnUi(window, [system, window, s] {
                 return system->ShellNotifyIcon(s.message, ProbeIcon(*system, window, s.id));
             });
             ASSERT_TRUE(accepted.has_value()) << "the probe did not answer at step " << step;
             EXPECT_EQ(*accepted, s.accepted)
                 << "step " << step << ": action " << s.message << ", icon " << s.id;
             ++step;
         }
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
    {"TheSystemMenuHasTheDefaultEntriesAndThoseAppended",
     kProbeTemplate,
     {},
     [](Context& c) {
         WindowSystem* system = c.System();
         const WindowHandle window = c.probe.Window();
         // The expected entries come from the template's style through DefaultSystemMenu.
         const std::vector<MenuItem> defaults = DefaultSystemMenu(c.dialogTemplate.style);
         EXPECT_EQ(c.ui.SystemMenu(), defaults);
         const std::optional<bool> appended = c.ui.OnUi(window, [system, window] {
             const MenuHandle menu = system->GetSystemMenu(window, false);
             // Both appends must succeed for the step to count.
             return system->AppendMenu(menu, MF_SEPARATOR, 0, "") &&
                    system->AppendMenu(menu, MF_STRING, 16, system->LoadString(PROBE_ABOUT_STRING));
         });
         ASSERT_TRUE(appended.value_or(false));
         std::vector<MenuItem> expected = defaults;
         expected.push_back({MF_SEPARATOR, 0, ""});
         expected.push_back({MF_STRING, 16, PROBE_ABOUT_TEXT});
         EXPECT_EQ(c.ui.SystemMenu(), expected);

         // An appended entry reaches the probe as a system command with its id, and the dialog
         // does not end.
         c.ui.ChooseSystemCommand(16);
         ASSERT_TRUE(c.Logged("p system command 16"));
         EXPECT_EQ(c.result.load(), kRunning);

         const std::optional<bool> reverted = c.ui.OnUi(window, [system, window] {
             // Reverting gives back the null handle and restores the default entries.
             return system->GetSystemMenu(window, true) == MenuHandle{};
         });
         EXPECT_TRUE(reverted.value_or(false));
         EXPECT_EQ(c.ui.SystemMenu(), defaults);

         // SC_CLOSE from the system menu ends the dialog with IDCANCEL.
         c.ui.ChooseSystemCommand(SC_CLOSE);
         ASSERT_TRUE(c.Ended());
         EXPECT_EQ(c.result.load(), IDCANCEL);
     }},
    {"ResourcesOfTheProgramAreFoundByTheirIdsAndIconsAre32PixelsSquare",
     kProbeTemplate,
     {},
     [](Context& c) {
         struct Seen {
             std::string string, noString;
             bool icon = false, noIcon = false, bitmap = false, noBitmap = false, deleted = false;
             BitmapInfo info;
             int iconWidth = 0, iconHeight = 0;
         };
         WindowSystem* system = c.System();
         const std::optional<Seen> seen = c.ui.OnUi(c.probe.Window(), [system] {
             Seen s;
             s.string = system->LoadString(PROBE_ABOUT_STRING);
             // Ids that are not among the probe's resources give an empty string, no icon and no
             // bitmap.
             s.noString = system->LoadString(999);
             s.icon = system->LoadIcon(PROBE_ICON) != IconHandle{};
             s.noIcon = system->LoadIcon(129) == IconHandle{};
             const BitmapHandle bitmap = system->LoadBitmap(PROBE_SMALL_BITMAP);
             // GetObject must fill in the size, which is checked below as 7 by 5.
             s.bitmap = bitmap != BitmapHandle{} && system->GetObject(bitmap, s.info);
             s.deleted = system->DeleteObject(bitmap);
             s.noBitmap = system->LoadBitmap(999) == BitmapHandle{};
             // Icons are expected to be 32 pixels square.
             s.iconWidth = system->GetSystemMetrics(SM_CXICON);
             s.iconHeight = system->GetSystemMetrics(SM_CYICON);
             return s;
         });
         ASSERT_TRUE(seen.has_value());
         EXPECT_EQ(seen->string, PROBE_ABOUT_TEXT);
         EXPECT_EQ(seen->noString, "");
         EXPECT_TRUE(seen->icon);
         EXPECT_TRUE(seen->noIcon);
         EXPECT_TRUE(seen->bitmap);
         EXPECT_EQ(seen->info.bmWidth, 7);
         EXPECT_EQ(seen->info.bmHeight, 5);
         EXPECT_TRUE(seen->deleted);
         EXPECT_TRUE(seen->noBitmap);
         EXPECT_EQ(seen->iconWidth, 32);
         EXPECT_EQ(seen->iconHeight, 32);
         c.ui.PressEscape();
         EXPECT_TRUE(c.Ended());
     }},
};

using Backend = std::function<std::unique_ptr<UiDriver>()>;

// The parameter pairs a backend name with an index into kCases.
class Contract : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

// A name this build did not compile falls back to the headless driver. The (void) keeps name used
// when neither branch is compiled.
Backend BackendNamed(const std::string& name) {
#ifdef QUOTAMIN_QT_CONTRACT
    if (name == "Qt") {
        return MakeQtDriver;
    }
#endif
#ifdef _WIN32
    if (name == "Win32") {
        return MakeWin32Driver;
    }
#endif
    (void)name;
    return MakeHeadlessDriver;
}

// Every row runs in the same sequence: start the probe modally, wait until it is open, then hand
// the context to the row.
TEST_P(Contract, Holds) {
    const ContractCase& contractCase = kCases[std::get<1>(GetParam())];
    // Static, so the resources are built once and shared by every instance.
    static const ResourceTable resources = ProbeResources();
    // Shared so that the lambda on the UI thread keeps the Row alive even after the test has
    // returned.
    auto row = std::make_shared<Row>();
    row->ui = BackendNamed(std::get<0>(GetParam()))();
    row->probe.emplace(row->ui->System(), row->log, "p", contractCase.timers,
                       contractCase.templateId);
    // Declared after row, so it is destroyed before row. Stop therefore runs while row is still
    // alive, also when an ASSERT leaves early.
    struct StopFirst {
        Row& row;
        ~StopFirst() {
            if (!row.ui->Stop()) {
                ADD_FAILURE() << "the probe's windows did not end; they are left behind";
            }
        }
    } stopFirst{*row};
    // DoModal's result goes into the atomic that Ended watches.
    row->ui->Start([row] { row->result = row->probe->DoModal(); });
    // The probe must have opened exactly once, with one window, before any row acts.
    ASSERT_TRUE(row->ui->WaitFor("the probe open and shown", [&] {
        return row->log.Count("p open") == 1 && row->ui->OpenWindows() == 1;
    }));
    // FindDialog's answer is dereferenced, so the case's template id must be among the probe's
    // resources.
    Context context{*row->ui, row->log, *row->probe, row->result,
                    *resources.FindDialog(contractCase.templateId)};
    contractCase.run(context);
}

// The Qt contract build tests only Qt; Windows tests headless and Win32; other builds test
// headless alone.
std::vector<std::string> Backends() {
#if defined(QUOTAMIN_QT_CONTRACT)
    return {"Qt"};
#elif defined(_WIN32)
    return {"Headless", "Win32"};
#else
    return {"Headless"};
#endif
}

// Test names join the backend and the row, such as "Headless_EscapeIsCancel".
std::string CaseName(const ::testing::TestParamInfo<Contract::ParamType>& param) {
    return std::get<0>(param.param) + "_" + kCases[std::get<1>(param.param)].name;
}

// Combine pairs every backend with every row. On Windows that is 2 backends times 25 rows, so 50
// tests.
INSTANTIATE_TEST_SUITE_P(Backends, Contract,
                         ::testing::Combine(::testing::ValuesIn(Backends()),
                                            ::testing::Range(0,
                                                             static_cast<int>(std::size(kCases)))),
                         CaseName);

}  // namespace
}  // namespace test
}  // namespace quotamin
