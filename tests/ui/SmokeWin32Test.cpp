// The program's windows and resources on the real Win32 window system (under
// Wine and Xvfb in the test command). Screenshots of the about box and of the
// main window's template go to the build directory, for a person to look at.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/NativeWindowSystem.h"
#include "platform/dialogmanager/DialogUnits.h"
#include "tests/support/Screenshot.h"
#include "ui/AboutDialog.h"
#include "ui/BitmapDialog.h"
#include "ui/ProgramResources.h"
#include "ui/ResourceIds.h"
// Last: see platform/WindowsHeaderOrder.h.
#include "platform/win32/Win32.h"

namespace quotamin {
namespace {

using namespace std::chrono_literals;

// Polls for a visible window of the system dialog class with this exact title, every 10 ms up to
// 1000 times (about 10 seconds). Returns nullptr if none shows in that time, which the callers
// turn into a failed ASSERT.
HWND WaitForWindow(const char* title) {
    for (int i = 0; i < 1000; ++i) {
        HWND window = ::FindWindowA("#32770", title);
        if (window != nullptr && ::IsWindowVisible(window)) {
            return window;
        }
        std::this_thread::sleep_for(10ms);
    }
    return nullptr;
}

// Copies what the screen shows of `window` into a 24-bit BMP file.
bool Screenshot(HWND window, const std::string& name) {
    // The capture is written into the build's screenshot directory, which is created first if it
    // is not there yet.
    std::filesystem::create_directories(QUOTAMIN_SCREENSHOT_DIR);
    RECT rect{};
    ::GetWindowRect(window, &rect);
    const std::string bmp = testing::CaptureScreenBmp(rect.left, rect.top, rect.right, rect.bottom);
    std::ofstream out(std::string(QUOTAMIN_SCREENSHOT_DIR) + "/" + name, std::ios::binary);
    out.write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
    // False when the file could not be opened or written, so the test fails instead of leaving no
    // screenshot without a word.
    return out.good();
}

// Where a control of `dialog` is, in the dialog's client coordinates.
RECT PlaceOf(HWND dialog, HWND control) {
    // GetWindowRect gives screen coordinates; MapWindowPoints then treats the RECT as its two
    // corner POINTs and moves both into the dialog's client space.
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Where the dialog manager puts a control of the template: its position and
// size in dialog units each converted with the dialog's base units.
Rect InPixels(HWND dialog, int x, int y, int cx, int cy) {
    // Four horizontal and eight vertical dialog units map to one average character cell, so after
    // MapDialogRect right and bottom hold the base units in pixels.
    RECT base{0, 0, 4, 8};
    ::MapDialogRect(dialog, &base);
    ControlTemplate control;
    control.x = x;
    control.y = y;
    control.cx = cx;
    control.cy = cy;
    return ControlRect(control, {base.right, base.bottom});
}

// Checks each edge separately so that a failure names which edge of which control is off.
void ExpectPlace(HWND dialog, int id, int x, int y, int cx, int cy) {
    const RECT actual = PlaceOf(dialog, ::GetDlgItem(dialog, id));
    const Rect expected = InPixels(dialog, x, y, cx, cy);
    EXPECT_EQ(actual.left, expected.left) << "control " << id;
    EXPECT_EQ(actual.top, expected.top) << "control " << id;
    EXPECT_EQ(actual.right, expected.right) << "control " << id;
    EXPECT_EQ(actual.bottom, expected.bottom) << "control " << id;
}

// Runs a dialog on a thread of its own, as the program's one user-interface
// thread would, while the test looks at it from outside.
class OnUiThread {
  public:
    // Starts the thread at once, running `code` and storing its return value (the dialog's result)
    // in `result`.
    template <typename Code>
    explicit OnUiThread(Code code) : m_thread([this, code] { result = code(); }) {}
    ~OnUiThread() { m_thread.join(); }
    // -100 means the dialog has not returned yet; the tests poll for any other value.
    std::atomic<std::intptr_t> result{-100};

  private:
    // Declared after `result` so that `result` already holds -100 when the thread starts and
    // writes to it.
    std::thread m_thread;
};

// Reads one string from the version block's string table; "(missing)" takes the place of an absent
// or empty value, so the EXPECT shows a readable mismatch.
std::string VersionString(const std::vector<char>& block, const char* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\080904b0\\") + name;
    if (!::VerQueryValueA(block.data(), path.c_str(), &value, &length) || length == 0) {
        return "(missing)";
    }
    return std::string(static_cast<const char*>(value));
}

TEST(Win32Resources, TheProgramFileCarriesItsIconBitmapStringAndVersionBlock) {
    std::unique_ptr<WindowSystem> system = MakeNativeWindowSystem(ProgramResources());
    EXPECT_EQ(system->LoadString(IDS_ABOUTBOX), "&About Quotamin...");
    EXPECT_NE(system->LoadIcon(IDR_MAINFRAME), IconHandle{});
    const BitmapHandle bitmap = system->LoadBitmap(IDB_BACKGROUND);
    BitmapInfo info;
    ASSERT_TRUE(system->GetObject(bitmap, info));
    EXPECT_EQ(info.bmWidth, 510);
    EXPECT_EQ(info.bmHeight, 266);
    system->DeleteObject(bitmap);
    // An id with no bitmap resource gives the null handle rather than an error.
    EXPECT_EQ(system->LoadBitmap(999), BitmapHandle{});
    for (int size : {16, 32, 48}) {
        // Asks the icon resource for each standard size; the colour bitmap's width must equal the
        // size asked for.
        const UniqueIcon icon(static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr),
                                                              MAKEINTRESOURCEA(IDR_MAINFRAME),
                                                              IMAGE_ICON, size, size, 0)));
        ASSERT_TRUE(icon) << size;
        ICONINFO iconInfo{};
        ASSERT_TRUE(::GetIconInfo(icon.Get(), &iconInfo));
        // GetIconInfo makes new bitmaps that the caller must delete; these wrappers free both of
        // them at the end of each pass.
        const UniqueGdiObject<HBITMAP> colourBitmap(iconInfo.hbmColor);
        const UniqueGdiObject<HBITMAP> maskBitmap(iconInfo.hbmMask);
        BITMAP colour{};
        ::GetObjectA(colourBitmap.Get(), sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, size);
    }

    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    // GetFileVersionInfoSizeA returns 0 on failure, which leaves the vector empty and stops the
    // test at the next line.
    std::vector<char> block(::GetFileVersionInfoSizeA(path, &ignored));
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(::GetFileVersionInfoA(path, 0, static_cast<DWORD>(block.size()), block.data()));
    EXPECT_EQ(VersionString(block, "FileVersion"), "1, 0, 2, 1");
    EXPECT_EQ(VersionString(block, "ProductVersion"), "1, 0, 2, 1");
    EXPECT_EQ(VersionString(block, "FileDescription"), "QUOTAMIN");
    EXPECT_EQ(VersionString(block, "InternalName"), "Quotamin");
    EXPECT_EQ(VersionString(block, "ProductName"), "QUOTAMIN Application");
    EXPECT_EQ(VersionString(block, "OriginalFilename"), "diduvavi.exe");
    EXPECT_EQ(VersionString(block, "Comments"),
              "Quotamin allows you to ration the amount of time someone spends on the computer "
              "before they are forced to logoff or shutdown.");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Each DWORD holds two 16-bit parts, high word first: 0x00010000 is 1,0 and 0x00020001 is 2,1,
    // matching the "1, 0, 2, 1" strings.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00020001u);
    WORD* translation = nullptr;
    ASSERT_TRUE(::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                                 reinterpret_cast<void**>(&translation), &length));
    // Translation holds WORD pairs, language first and then code page.
    EXPECT_EQ(translation[0], 0x0809);
    EXPECT_EQ(translation[1], 1200);
}

TEST(Win32Smoke, TheAboutBoxShowsItsTemplateAndEndsWithOk) {
    std::unique_ptr<WindowSystem> system = MakeNativeWindowSystem(ProgramResources());
    HWND about = nullptr;
    {
        // The braces make the thread join before the test ends, that is, once the posted OK has
        // ended the dialog.
        OnUiThread ui([&] { return AboutDialog(*system).DoModal(); });
        about = WaitForWindow("About Quotamin");
        ASSERT_NE(about, nullptr);
        // Gives the dialog time to draw before it is captured.
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(Screenshot(about, "about.bmp"));
        ExpectPlace(about, IDOK, 222, 58, 32, 14);
        // The low four bits of a button's style give its type; OK must be the default push button.
        EXPECT_EQ(::GetWindowLongA(::GetDlgItem(about, IDOK), GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON);
        ::PostMessageA(about, WM_COMMAND, IDOK, 0);
        // Waits up to 500 times 10 ms for the UI thread to hand back DoModal's result.
        for (int i = 0; i < 500 && ui.result == -100; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(ui.result.load(), IDOK);
    }
}

class MainWindowTemplate : public BitmapDialog {
  public:
    // The main window's template with its background and a sample status, but none of MainDialog's
    // books, timers or tray icon.
    explicit MainWindowTemplate(WindowSystem& system) : BitmapDialog(system, IDD_QUOTAMIN_DIALOG) {}

  protected:
    bool OnInitDialog() override {
        BitmapDialog::OnInitDialog();
        SetMode(BitmapTile);
        LoadBitmap(IDB_BACKGROUND);
        ::SetDlgItemTextA(ToHwnd(GetSafeHwnd()), IDC_STATUS, "alice has 42 minutes left today");
        // True lets the dialog manager set the first focus itself.
        return true;
    }
};

TEST(Win32Smoke, TheMainWindowTemplateShowsItsControlsOnTheTiledBackground) {
    std::unique_ptr<WindowSystem> system = MakeNativeWindowSystem(ProgramResources());
    OnUiThread ui([&] { return MainWindowTemplate(*system).DoModal(); });
    // The main template's caption is empty, so the search is made by that empty title.
    HWND main = WaitForWindow("");
    ASSERT_NE(main, nullptr);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(Screenshot(main, "main-window.bmp"));
    ExpectPlace(main, IDC_PASSWORD, 88, 137, 65, 14);
    ExpectPlace(main, IDC_LOGIN, 234, 141, 50, 14);
    ExpectPlace(main, IDC_CLOSE, 288, 141, 38, 14);
    ExpectPlace(main, IDC_STATUS, 19, 57, 296, 58);
    // The extended style must carry WS_EX_APPWINDOW, and the password edit must hide what is
    // typed.
    EXPECT_NE(::GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    EXPECT_NE(::GetWindowLongA(::GetDlgItem(main, IDC_PASSWORD), GWL_STYLE) & ES_PASSWORD, 0);
    // Enter with no default push button is IDOK, which ends a plain dialog.
    ::PostMessageA(::GetDlgItem(main, IDC_PASSWORD), WM_KEYDOWN, VK_RETURN, 1);
    // Waits up to 5 seconds for Enter to end the dialog.
    for (int i = 0; i < 500 && ui.result == -100; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(ui.result.load(), IDOK);
}

}  // namespace
}  // namespace quotamin
