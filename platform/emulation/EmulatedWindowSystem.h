#pragma once
// What the backends that emulate Win32 (Qt and headless) share of the window
// system: GDI's drawing objects, that is the drawing contexts, the bitmaps and
// which bitmap is selected into which context, kept by Win32's rules once for
// both. What a context draws on (pixels in memory, a QPainter) is the
// backend's own, reached through its DrawingDevice.

#include "platform/WindowsHeaderOrder.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/WindowSystem.h"

namespace quotamin {

// What a drawing context draws on: a window's client area, or the bitmap
// selected into a memory context (then `window` is null).
struct DrawingTarget {
    WindowHandle window{};
    BitmapHandle bitmap{};
};

// What a backend draws with: the three things the drawing objects ask of it.
class DrawingDevice {
  public:
    // Copies onto `to`: destination pixel (x + i, y + j) takes source pixel
    // (sx + i * scx / cx, sy + j * scy / cy), as Windows' stretching picks
    // them (a plain copy has scx = cx, scy = cy); what would come from beyond
    // the source's edge leaves the destination as it is. False when the
    // device cannot draw on `to` or read `from`.
    virtual bool CopyPixels(const DrawingTarget& to, int x, int y, int cx, int cy,
                            const DrawingTarget& from, int sx, int sy, int scx, int scy,
                            bool stretched) = 0;
    // Draws the icon, 32 pixels square, with (x, y) its top left; false for no icon.
    virtual bool DrawIconPixels(const DrawingTarget& to, int x, int y, IconHandle icon) = 0;
    // The bitmap is deleted: its pixels can go.
    virtual void ForgetBitmap(BitmapHandle bitmap) = 0;

  protected:
    ~DrawingDevice() = default;
};

class EmulatedWindowSystem : public WindowSystem {
  public:
    // The context of a window's client area (BeginPaint's, the one
    // WM_ERASEBKGND brings), and its end.
    DcHandle OpenWindowContext(WindowHandle window);
    void CloseWindowContext(DcHandle dc);
    // None for a handle that is no context.
    std::optional<DrawingTarget> TargetOf(DcHandle dc) const;

    // What a test reads, and the fault it sets: from now on memory contexts
    // cannot be created (or can again).
    std::size_t LiveBitmaps() const { return m_bitmaps.size() - 1; }  // less the stock one
    std::size_t LiveMemoryContexts() const;
    void FailMemoryContexts(bool fail) { m_failMemoryContexts = fail; }

    // --- WindowSystem: the drawing objects ---

    bool GetObject(BitmapHandle bitmap, BitmapInfo& info) final;
    bool DeleteObject(BitmapHandle bitmap) final;
    DcHandle CreateCompatibleDC(DcHandle dc) final;
    bool DeleteDC(DcHandle dc) final;
    BitmapHandle SelectObject(DcHandle dc, BitmapHandle bitmap) final;
    // SRCCOPY only: no other raster operation is emulated, and a copy that
    // pretended would hide it.
    bool BitBlt(DcHandle dest, int x, int y, int cx, int cy, DcHandle source, int sx, int sy,
                std::uint32_t rop) final;
    bool StretchBlt(DcHandle dest, int x, int y, int cx, int cy, DcHandle source, int sx, int sy,
                    int scx, int scy, std::uint32_t rop) final;
    bool DrawIcon(DcHandle dc, int x, int y, IconHandle icon) final;

  protected:
    // The device is the backend's, and may be one of its members not made
    // yet: it is not used before the first drawing call.
    explicit EmulatedWindowSystem(DrawingDevice& device);

    // A new bitmap of this size; its pixels are the device's to keep.
    BitmapHandle AddBitmap(int width, int height);

  private:
    struct Context {
        WindowHandle window{};    // a window's context; null for a memory context
        BitmapHandle selected{};  // a memory context's
    };
    struct BitmapSize {
        int width = 0, height = 0;
    };

    std::uintptr_t NewHandle() { return m_nextHandle++; }
    DcHandle NewContext(WindowHandle window, BitmapHandle selected);
    bool IsSelected(BitmapHandle bitmap) const;

    DrawingDevice& m_device;
    // Apart from the window and icon handles, so that each kind of handle stays unique.
    std::uintptr_t m_nextHandle = 0x40000000;
    std::map<DcHandle, Context> m_contexts;
    std::map<BitmapHandle, BitmapSize> m_bitmaps;
    // What a new memory context holds, as Windows' one-pixel monochrome bitmap.
    BitmapHandle m_stockBitmap{};
    bool m_failMemoryContexts = false;
};

}  // namespace quotamin
