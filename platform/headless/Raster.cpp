/*
 * Keeps each window's client area and each loaded bitmap as a row-major vector of 32-bit pixels,
 * held in two maps keyed by handle, and copies pixels between them. A window has no surface until
 * Resize creates one; before that, ClientRect reports an empty rectangle and PixelAt throws. A
 * drawing target resolves to a window surface when it names a window, and otherwise to a bitmap's
 * surface. Every fill, copy and icon draw is appended to the draw-call log in the order it
 * happens.
 */
#include "platform/headless/Raster.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/Messages.h"

namespace quotamin {

// operator[] creates the surface on the first resize. Negative sizes clamp to zero, and every
// pixel is reset to the unpainted colour, so earlier drawing is lost; for example, Resize(w, 3,
// -1) gives a 3x0 surface with no pixels.
void Raster::Resize(WindowHandle window, int width, int height) {
    Surface& surface = m_windows[window];
    surface.width = std::max(width, 0);
    surface.height = std::max(height, 0);
    surface.pixels.assign(
        static_cast<std::size_t>(surface.width) * static_cast<std::size_t>(surface.height),
        kUnpaintedColour);
}

void Raster::Forget(WindowHandle window) {
    m_windows.erase(window);
}

Rect Raster::ClientRect(WindowHandle window) const {
    auto found = m_windows.find(window);
    return found == m_windows.end() ? Rect{}
                                    : Rect{0, 0, found->second.width, found->second.height};
}

// Throws for an unknown window as well as for coordinates off the surface. The index is y*width+x,
// so (2, 1) on a surface 4 wide reads element 6.
std::uint32_t Raster::PixelAt(WindowHandle window, int x, int y) const {
    auto found = m_windows.find(window);
    if (found == m_windows.end() || x < 0 || y < 0 || x >= found->second.width ||
        y >= found->second.height) {
        throw std::logic_error("headless window system: pixel outside the client area");
    }
    const Surface& surface = found->second;
    return surface.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width) +
                          static_cast<std::size_t>(x)];
}

// Each pixel encodes its own coordinates, so after a copy a test can tell which source pixel
// landed where. Adding again under the same handle replaces the earlier bitmap.
void Raster::AddBitmap(BitmapHandle bitmap, int resourceId, int width, int height) {
    BitmapObject object{resourceId, {width, height, {}}};
    object.surface.pixels.reserve(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            object.surface.pixels.push_back(BitmapPixel(x, y));
        }
    }
    m_bitmaps[bitmap] = std::move(object);
}

// A non-null window handle takes precedence over the bitmap field. The result is null for an
// unknown handle, which CopyPixels treats as failure.
Raster::Surface* Raster::SurfaceOf(const DrawingTarget& target) {
    if (target.window != WindowHandle{}) {
        auto window = m_windows.find(target.window);
        return window == m_windows.end() ? nullptr : &window->second;
    }
    auto bitmap = m_bitmaps.find(target.bitmap);
    return bitmap == m_bitmaps.end() ? nullptr : &bitmap->second.surface;
}

// Zero for a window target or an unknown bitmap, so the recorded sourceBitmap is 0 in those cases.
int Raster::ResourceOf(const DrawingTarget& target) const {
    auto bitmap = m_bitmaps.find(target.bitmap);
    return target.window != WindowHandle{} || bitmap == m_bitmaps.end() ? 0
                                                                        : bitmap->second.resourceId;
}

// The call is recorded even with no target or an unresolved one; then nothing is filled and cx and
// cy stay zero.
void Raster::FillBackground(WindowHandle window, const std::optional<DrawingTarget>& target) {
    Surface* surface = target ? SurfaceOf(*target) : nullptr;
    DrawCall call;
    call.kind = DrawCall::FillBackground;
    call.window = window;
    if (surface != nullptr) {
        std::fill(surface->pixels.begin(), surface->pixels.end(), kBackgroundColour);
        call.cx = surface->width;
        call.cy = surface->height;
    }
    m_drawCalls.push_back(call);
}

bool Raster::CopyPixels(const DrawingTarget& to, int x, int y, int cx, int cy,
                        const DrawingTarget& from, int sx, int sy, int scx, int scy,
                        bool stretched) {
    Surface* destination = SurfaceOf(to);
    const Surface* source = SurfaceOf(from);
    if (destination == nullptr || source == nullptr) {
        return false;
    }
    // Recorded only when both surfaces resolve, and before any pixel moves; the raster operation
    // is always SRCCOPY.
    m_drawCalls.push_back({stretched ? DrawCall::StretchBlt : DrawCall::BitBlt, to.window, x, y, cx,
                           cy, ResourceOf(from), sx, sy, scx, scy, SRCCOPY, IconHandle{}});
    // Pixels outside the source are left as they were on the destination.
    for (int j = 0; j < cy; ++j) {
        const int ty = y + j;
        // Nearest-neighbour scaling, computed in 64 bits so the product cannot overflow. With cy=4
        // and scy=2, rows j=0..3 read sy, sy, sy+1, sy+1; when scy equals cy the copy is one to
        // one. If cx or cy is zero or negative, nothing is copied.
        const int fy = sy + static_cast<int>(static_cast<long long>(j) * scy / cy);
        // Rows that fall off either surface are skipped one by one, so a partly overlapping copy
        // still fills the rows that fit.
        if (ty < 0 || ty >= destination->height || fy < 0 || fy >= source->height) {
            continue;
        }
        for (int i = 0; i < cx; ++i) {
            const int tx = x + i;
            const int fx = sx + static_cast<int>(static_cast<long long>(i) * scx / cx);
            if (tx < 0 || tx >= destination->width || fx < 0 || fx >= source->width) {
                continue;
            }
            destination->pixels[static_cast<std::size_t>(ty) *
                                    static_cast<std::size_t>(destination->width) +
                                static_cast<std::size_t>(tx)] =
                source->pixels[static_cast<std::size_t>(fy) *
                                   static_cast<std::size_t>(source->width) +
                               static_cast<std::size_t>(fx)];
        }
    }
    return true;
}

// Only records the draw, at the fixed icon size; no pixel changes. A null icon returns false and
// leaves no record.
bool Raster::DrawIconPixels(const DrawingTarget& to, int x, int y, IconHandle icon) {
    if (icon == IconHandle{}) {
        return false;
    }
    DrawCall call;
    call.kind = DrawCall::DrawIcon;
    call.window = to.window;
    call.x = x;
    call.y = y;
    call.cx = kIconSize;
    call.cy = kIconSize;
    call.icon = icon;
    m_drawCalls.push_back(call);
    return true;
}

}  // namespace quotamin
