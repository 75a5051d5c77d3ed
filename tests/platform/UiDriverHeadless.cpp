/*
 * Fits the headless test driver to the UiDriver contract: each action and most queries forward to
 * the HeadlessDriver m_ui, which works on m_windowSystem, and the probe's code runs under the
 * Running handle that Start keeps. Base units and the bitmap and background colours come from
 * fixed constants of the headless system and Raster, not from a window. WaitFor checks its
 * condition only once, and Dispatch sends kRunOnUiMessage synchronously, so the result is known
 * when Send returns.
 */
#include <memory>
#include <optional>

#include "platform/headless/WindowSystemHeadless.h"
#include "tests/platform/ProbeDialog.h"
#include "tests/platform/UiDriver.h"
#include "tests/support/DriverHeadless.h"

namespace quotamin::test {
namespace {

class HeadlessUiDriver : public UiDriver {
  public:
    WindowSystem& System() override { return m_windowSystem; }
    std::string Name() const override { return "Headless"; }
    // m_ui.Start is evaluated before emplace runs, so on a second Start the new code starts before
    // the Running kept from the first is destroyed.
    void Start(std::function<void()> code) override {
        m_running.emplace(m_ui.Start(std::move(code)));
    }
    // Ending the code is left to the destructor of the kept Running; the result is true in every
    // case.
    bool Stop() override {
        m_running.reset();
        return true;
    }
    ::testing::AssertionResult WaitFor(const std::string& what,
                                       const std::function<bool()>& condition) override {
        // One check and no retry: unlike PollFor, the failure comes at once and says the state was
        // read after the code went idle.
        if (condition()) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "not so once the code was idle: " << what;
    }
    void AdvanceBy(std::chrono::milliseconds duration) override { m_ui.AdvanceBy(duration); }

    void PressEnter() override { m_ui.PressEnter(); }
    void PressEscape() override { m_ui.PressEscape(); }
    void PressTab() override { m_ui.PressTab(); }
    void PressCloseBox() override { m_ui.PressCloseBox(); }
    void ChooseSystemCommand(std::uint32_t id) override { m_ui.ChooseSystemCommand(id); }
    void Click(int id) override { m_ui.Click(id); }
    void SetText(int id, const std::string& text) override { m_ui.SetText(id, text); }
    void AnswerMessageBox() override { m_ui.TopMessageBox().PressOk(); }
    void Repaint() override { m_ui.Paint(m_ui.TopWindow()); }

    WindowHandle TopWindow() override { return m_ui.TopWindow(); }
    SeenMessageBox TopMessageBox() override {
        const std::vector<testing::MessageBoxView> boxes = m_ui.OpenMessageBoxes();
        // A message box counts only when it is also the top window, so a box with a dialog open
        // above it yields an empty SeenMessageBox whose open is false.
        if (boxes.empty() || m_ui.TopWindow() != boxes.back().window) {
            return {};
        }
        return {true, boxes.back().caption, boxes.back().text, boxes.back().owner};
    }
    int OpenWindows() override { return static_cast<int>(m_ui.ModalWindows().size()); }
    // IsOpen comes first, so a closed or unknown handle reads as disabled without being passed on
    // to IsEnabled.
    bool IsEnabled(WindowHandle window) override {
        return m_ui.IsOpen(window) && m_ui.IsEnabled(window);
    }
    bool IsVisible(WindowHandle window) override { return m_ui.IsVisible(window); }
    bool IsTopmost(WindowHandle window) override { return m_ui.IsTopmost(window); }
    WindowHandle ActiveWindow() override { return m_ui.Foreground(); }
    int Check(int id) override { return m_ui.Check(id); }
    int FocusedControlId() override { return m_ui.FocusedControlId(); }
    Rect ControlRect(int id) override { return m_ui.ControlRect(m_ui.TopWindow(), id); }
    Rect ClientRect() override { return m_windowSystem.GetClientRect(m_ui.TopWindow()); }
    // BaseUnits and MapDialogRect both use kBaseUnits, so the two always agree.
    DialogBaseUnits BaseUnits() override { return HeadlessWindowSystem::kBaseUnits; }
    Rect MapDialogRect(const Rect& units) override {
        return quotamin::MapDialogRect(units, HeadlessWindowSystem::kBaseUnits);
    }
    std::vector<MenuItem> SystemMenu() override { return m_ui.SystemMenuOf(m_ui.TopWindow()); }
    std::uint32_t PixelAt(int x, int y) override { return m_ui.PixelAt(m_ui.TopWindow(), x, y); }
    std::uint32_t DialogBackground() override { return Raster::kBackgroundColour; }
    // The resource id is not used: Raster::BitmapPixel takes only the coordinates.
    std::uint32_t BitmapPixel(int, int x, int y) override { return Raster::BitmapPixel(x, y); }

  protected:
    bool Dispatch(WindowHandle window, std::shared_ptr<UiCall> call) override {
        // Send is synchronous and `call` keeps the UiCall alive throughout, so the raw pointer in
        // the LParam stays valid while the handler uses it.
        m_ui.Send(window, kRunOnUiMessage, 0, reinterpret_cast<LParam>(call.get()));
        return call->Done();
    }

  private:
    // Declared before m_ui so that it is built first: m_ui is constructed with a reference to it.
    HeadlessWindowSystem m_windowSystem{ProbeResources(),
                                        "C:\\Program Files\\Probe\\probe-app.exe"};
    testing::HeadlessDriver m_ui{m_windowSystem};
    std::optional<testing::HeadlessDriver::Running> m_running;
};

}  // namespace

std::unique_ptr<UiDriver> MakeHeadlessDriver() {
    return std::make_unique<HeadlessUiDriver>();
}

}  // namespace quotamin::test
