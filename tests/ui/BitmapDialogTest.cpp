/*
 * Checks how BitmapDialog erases its background on the headless window system. The fixture runs
 * the dialog modally under the driver. Erase then sets a client size, clears the recorded draw
 * calls, erases, and reduces every call after the leading plain fill to a Copy. The tests compare
 * those copies per mode, the pixels drawn, the cases that draw nothing but the fill, how modes and
 * bitmap ids are taken, and the erase a repaint brings.
 */
#include <gtest/gtest.h>

#include "platform/headless/WindowSystemHeadless.h"
#include "tests/support/DriverHeadless.h"
#include "ui/BitmapDialog.h"
#include "ui/ProgramResources.h"
#include "ui/ResourceIds.h"

namespace quotamin {
namespace {

constexpr int kSmall = 500;  // 50 x 40
constexpr int kTiny = 501;   // 7 x 5
constexpr int kWide = 502;   // 700 x 100
// An id absent from the table, for which LoadBitmap answers 1.
constexpr int kMissing = 999;

// The program's own table, so IDB_BACKGROUND (510 x 266) is there, plus the three test bitmaps.
ResourceTable Resources() {
    ResourceTable table = ProgramResources();
    table.bitmaps.push_back({kSmall, 50, 40});
    table.bitmaps.push_back({kTiny, 7, 5});
    table.bitmaps.push_back({kWide, 700, 100});
    return table;
}

// What a test compares of one copy: its kind, destination rectangle and source size; the raster
// operation and source origin are checked inside Erase instead.
struct Copy {
    DrawCall::Kind kind;
    int x, y, cx, cy;
    int scx, scy;
};

class BitmapDialogTest : public ::testing::Test {
  protected:
    // m_running holds what Start returns for the fixture's life; the window must exist before any
    // test drives it.
    void Open() {
        m_running.emplace(ui.Start([this] { dialog.DoModal(); }));
        window = ui.FindDialog(IDD_QUOTAMIN_DIALOG);
        ASSERT_NE(window, WindowHandle{});
    }
    // Erases a client area of the given size and returns the copies drawn
    // after the plain background, which must have come first.
    std::vector<Copy> Erase(int width, int height) {
        ui.SetClientSize(window, width, height);
        ui.ClearDrawCalls();
        EXPECT_NE(ui.EraseBackground(window), 0);
        std::vector<Copy> copies;
        const std::vector<DrawCall>& calls = ui.DrawCalls();
        EXPECT_FALSE(calls.empty());
        EXPECT_EQ(calls.front().kind, DrawCall::FillBackground);
        for (std::size_t i = 1; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].rop, SRCCOPY);
            EXPECT_EQ(calls[i].sx, 0);
            EXPECT_EQ(calls[i].sy, 0);
            copies.push_back({calls[i].kind, calls[i].x, calls[i].y, calls[i].cx, calls[i].cy,
                              calls[i].scx, calls[i].scy});
        }
        // Every memory context made for the erase must already be released.
        EXPECT_EQ(ui.LiveMemoryContexts(), 0u);
        return copies;
    }

    // Members are built in declaration order, and ui and dialog both take windowSystem, so it
    // stays first.
    HeadlessWindowSystem windowSystem{Resources()};
    testing::HeadlessDriver ui{windowSystem};
    BitmapDialog dialog{windowSystem, IDD_QUOTAMIN_DIALOG};
    WindowHandle window{};

  private:
    std::optional<testing::HeadlessDriver::Running> m_running;
};

bool operator==(const Copy& a, const Copy& b) {
    return a.kind == b.kind && a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy &&
           a.scx == b.scx && a.scy == b.scy;
}

void PrintTo(const Copy& c, std::ostream* out) {
    *out << "{" << c.kind << " at " << c.x << "," << c.y << " size " << c.cx << "x" << c.cy
         << " from " << c.scx << "x" << c.scy << "}";
}

TEST_F(BitmapDialogTest, DrawsTheCopiesOfEachModeAtTheirPlaces) {
    constexpr auto Blt = DrawCall::BitBlt;
    struct Case {
        const char* name;
        int mode;
        int bitmap;
        int width, height;
        std::vector<Copy> copies;
    };
    // In tile mode, copies start at each multiple of the bitmap size, so 510 x 266 on 600 x 300
    // starts them at x 0 and 510, y 0 and 266. Centring offsets by half the spare room, rounded
    // down: (101 - 50) / 2 = 25 and (60 - 40) / 2 = 10. Where the bitmap is larger, as 700 on 600
    // or 40 on 30, the offset is 0. Stretch maps the whole 510 x 266 source onto the client area.
    const Case cases[] = {
        {"tile, 510x266 on 600x300",
         BitmapDialog::BitmapTile,
         IDB_BACKGROUND,
         600,
         300,
         {{Blt, 0, 0, 600, 300, 600, 300},
          {Blt, 510, 0, 600, 300, 600, 300},
          {Blt, 0, 266, 600, 300, 600, 300},
          {Blt, 510, 266, 600, 300, 600, 300}}},
        {"tile, exactly the bitmap's size",
         BitmapDialog::BitmapTile,
         IDB_BACKGROUND,
         510,
         266,
         {{Blt, 0, 0, 510, 266, 510, 266}}},
        {"centre, W = 101 and w = 50",
         BitmapDialog::BitmapCenter,
         kSmall,
         101,
         60,
         {{Blt, 25, 10, 50, 40, 50, 40}}},
        {"centre, wider than the client area",
         BitmapDialog::BitmapCenter,
         kWide,
         600,
         300,
         {{Blt, 0, 100, 700, 100, 700, 100}}},
        {"centre, exactly as wide",
         BitmapDialog::BitmapCenter,
         IDB_BACKGROUND,
         510,
         300,
         {{Blt, 0, 17, 510, 266, 510, 266}}},
        {"centre, taller than the client area",
         BitmapDialog::BitmapCenter,
         kSmall,
         60,
         30,
         {{Blt, 5, 0, 50, 40, 50, 40}}},
        {"stretch",
         BitmapDialog::BitmapStretch,
         IDB_BACKGROUND,
         600,
         300,
         {{DrawCall::StretchBlt, 0, 0, 600, 300, 510, 266}}},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.SetMode(c.mode);
        ASSERT_EQ(dialog.LoadBitmap(static_cast<unsigned>(c.bitmap)), 0);
        EXPECT_EQ(Erase(c.width, c.height), c.copies);
    }
}

// Every client pixel is checked: with the 7 x 5 bitmap on 23 x 17, pixel (22, 16) must show bitmap
// pixel (1, 1), since 22 % 7 = 1 and 16 % 5 = 1.
TEST_F(BitmapDialogTest, TiledEveryClientPixelShowsTheBitmapPixelAtItsPositionModuloTheSize) {
    struct Case {
        int bitmap, w, h, width, height;
    };
    Open();
    for (const Case& c : {Case{kTiny, 7, 5, 23, 17}, Case{IDB_BACKGROUND, 510, 266, 600, 300}}) {
        ASSERT_EQ(dialog.LoadBitmap(static_cast<unsigned>(c.bitmap)), 0);
        Erase(c.width, c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                wrong += ui.PixelAt(window, x, y) != Raster::BitmapPixel(x % c.w, y % c.h);
            }
        }
        EXPECT_EQ(wrong, 0) << "bitmap " << c.bitmap;
    }
}

TEST_F(BitmapDialogTest, CentredTheStripsBesideTheBitmapKeepThePlainBackground) {
    Open();
    dialog.SetMode(BitmapDialog::BitmapCenter);
    ASSERT_EQ(dialog.LoadBitmap(kSmall), 0);
    Erase(101, 60);
    int wrong = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 101; ++x) {
            // The 50 x 40 bitmap centred on 101 x 60 covers x 25 to 74 and y 10 to 49; every other
            // pixel keeps the plain colour.
            const bool onBitmap = x >= 25 && x < 75 && y >= 10 && y < 50;
            wrong += ui.PixelAt(window, x, y) !=
                     (onBitmap ? Raster::BitmapPixel(x - 25, y - 10) : Raster::kBackgroundColour);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(BitmapDialogTest, DrawsOnlyThePlainBackgroundWithoutABitmapOrAClientAreaOrAMemoryContext) {
    Open();
    EXPECT_TRUE(Erase(600, 300).empty()) << "no bitmap loaded";
    EXPECT_EQ(dialog.LoadBitmap(kMissing), 1);
    EXPECT_TRUE(Erase(600, 300).empty()) << "a bitmap that does not exist";

    ASSERT_EQ(dialog.LoadBitmap(IDB_BACKGROUND), 0);
    // With memory contexts failing, the erase is expected to draw only the fill, though a bitmap
    // is loaded.
    windowSystem.FailMemoryContexts(true);
    EXPECT_TRUE(Erase(600, 300).empty()) << "no memory context";
    windowSystem.FailMemoryContexts(false);
    for (int mode :
         {BitmapDialog::BitmapTile, BitmapDialog::BitmapCenter, BitmapDialog::BitmapStretch}) {
        dialog.SetMode(mode);
        // Minimized, the window has no client area, so each mode is expected to draw only the
        // fill.
        ui.Minimize(window);
        ui.ClearDrawCalls();
        EXPECT_NE(ui.EraseBackground(window), 0);
        ASSERT_EQ(ui.DrawCalls().size(), 1u) << "mode " << mode;
        EXPECT_EQ(ui.DrawCalls().front().kind, DrawCall::FillBackground);
    }
}

TEST_F(BitmapDialogTest, SetModeTakesOnlyTheThreeModes) {
    struct Step {
        int set;
        int mode;
    };
    // The out-of-range values 3 and -1 leave the mode as it was; starting from 0, the sequence
    // passes through 2 and 1 and ends on 0.
    for (Step step :
         {Step{3, 0}, Step{-1, 0}, Step{2, 2}, Step{3, 2}, Step{-1, 2}, Step{1, 1}, Step{0, 0}}) {
        dialog.SetMode(step.set);
        EXPECT_EQ(dialog.GetMode(), step.mode) << "after SetMode(" << step.set << ")";
    }
    Open();
    ASSERT_EQ(dialog.LoadBitmap(IDB_BACKGROUND), 0);
    // 3 after 2 is refused, so stretch stays and the erase makes one StretchBlt.
    dialog.SetMode(2);
    dialog.SetMode(3);
    ASSERT_EQ(Erase(600, 300).size(), 1u);
    EXPECT_EQ(ui.DrawCalls().back().kind, DrawCall::StretchBlt);
}

TEST_F(BitmapDialogTest, LoadBitmapUsesTheLow16BitsOfTheIdAndKeepsOneBitmap) {
    // 0x10000 + IDB_BACKGROUND loads as IDB_BACKGROUND; loading again keeps one live bitmap, and a
    // failed load leaves none.
    EXPECT_EQ(dialog.LoadBitmap(0x10000u + IDB_BACKGROUND), 0);
    EXPECT_EQ(dialog.LoadBitmap(IDB_BACKGROUND), 0);
    EXPECT_EQ(ui.LiveBitmaps(), 1u);
    EXPECT_EQ(dialog.LoadBitmap(kMissing), 1);
    EXPECT_EQ(ui.LiveBitmaps(), 0u);
}

TEST_F(BitmapDialogTest, ARepaintErasesTheBackgroundThroughTheDefaultPainting) {
    Open();
    ASSERT_EQ(dialog.LoadBitmap(IDB_BACKGROUND), 0);
    ui.SetClientSize(window, 510, 266);
    ui.ClearDrawCalls();
    // The repaint is expected to bring the fill and then one BitBlt, since the client area is
    // exactly the bitmap's size.
    ui.Paint(window);
    ASSERT_EQ(ui.DrawCalls().size(), 2u);
    EXPECT_EQ(ui.DrawCalls()[0].kind, DrawCall::FillBackground);
    EXPECT_EQ(ui.DrawCalls()[1].kind, DrawCall::BitBlt);
    EXPECT_EQ(ui.DrawCalls()[1].sourceBitmap, IDB_BACKGROUND);
}

}  // namespace
}  // namespace quotamin
