#pragma once
// Drawing in memory: the client area of each window as a surface of pixels,
// and bitmaps whose every pixel tells where it came from. The drawing objects
// (contexts, selection) are the emulation's (EmulatedWindowSystem); this is
// what they draw on. Every drawing operation is also recorded, so that a test
// can see what was drawn in what order.

#include "platform/WindowsHeaderOrder.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Handles.h"
#include "platform/emulation/EmulatedWindowSystem.h"

namespace quotamin {

// One drawing operation, as recorded.
struct DrawCall {
    enum Kind { FillBackground, BitBlt, StretchBlt, DrawIcon } kind = FillBackground;
    WindowHandle window{};  // the window drawn on (null for a memory context)
    int x = 0, y = 0, cx = 0, cy = 0;
    int sourceBitmap = 0;  // resource id of the bitmap selected into the source
    int sx = 0, sy = 0, scx = 0, scy = 0;
    std::uint32_t rop = 0;
    IconHandle icon{};
};

class Raster final : public DrawingDevice {
  public:
    // The colour of the plain dialog background, and of a client area never drawn.
    static constexpr std::uint32_t kBackgroundColour = 0x00C0C0C0;
    static constexpr std::uint32_t kUnpaintedColour = 0x00FF00FF;
    // Every bitmap's pixel (x, y) has this colour, so a test can tell where each
    // pixel of a window came from.
    static constexpr std::uint32_t BitmapPixel(int x, int y) {
        return 0xFF000000u | (static_cast<std::uint32_t>(x & 0xFFF) << 12) |
               static_cast<std::uint32_t>(y & 0xFFF);
    }
    static constexpr int kIconSize = 32;

    // A window's client area; resizing leaves it unpainted.
    void Resize(WindowHandle window, int width, int height);
    void Forget(WindowHandle window);
    Rect ClientRect(WindowHandle window) const;
    std::uint32_t PixelAt(WindowHandle window, int x, int y) const;

    // The pixels of a new bitmap of resource `resourceId`, and their end.
    void AddBitmap(BitmapHandle bitmap, int resourceId, int width, int height);
    void ForgetBitmap(BitmapHandle bitmap) override { m_bitmaps.erase(bitmap); }

    // What the default erasure does: the whole surface in the plain background.
    void FillBackground(WindowHandle window, const std::optional<DrawingTarget>& target);
    // DrawingDevice.
    bool CopyPixels(const DrawingTarget& to, int x, int y, int cx, int cy,
                    const DrawingTarget& from, int sx, int sy, int scx, int scy,
                    bool stretched) override;
    bool DrawIconPixels(const DrawingTarget& to, int x, int y, IconHandle icon) override;

    // What a test reads.
    const std::vector<DrawCall>& DrawCalls() const { return m_drawCalls; }
    void ClearDrawCalls() { m_drawCalls.clear(); }

  private:
    struct Surface {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
    };
    struct BitmapObject {
        int resourceId = 0;
        Surface surface;
    };

    Surface* SurfaceOf(const DrawingTarget& target);
    int ResourceOf(const DrawingTarget& target) const;

    std::map<WindowHandle, Surface> m_windows;
    std::map<BitmapHandle, BitmapObject> m_bitmaps;
    std::vector<DrawCall> m_drawCalls;
};

}  // namespace quotamin
