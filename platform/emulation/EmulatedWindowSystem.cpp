/*
 * Keeps Win32's drawing objects for the emulating backends in two maps, one for contexts and one
 * for bitmaps, with all handles drawn from one counter. A window context is opened and closed
 * around painting, while a memory context is created, given bitmaps with SelectObject and then
 * deleted. A bitmap can be deleted only once no context holds it, and the copying calls resolve
 * both contexts to targets and leave the pixels to the device.
 */
#include "platform/emulation/EmulatedWindowSystem.h"

#include <algorithm>
#include <utility>

#include "platform/Messages.h"

namespace quotamin {

// m_stockBitmap is declared after m_nextHandle and m_bitmaps, so both are initialized by the time
// AddBitmap runs here; the stock bitmap sits in m_bitmaps, which is why LiveBitmaps subtracts one.
EmulatedWindowSystem::EmulatedWindowSystem(DrawingDevice& device)
    : m_device(device), m_stockBitmap(AddBitmap(1, 1)) {}

BitmapHandle EmulatedWindowSystem::AddBitmap(int width, int height) {
    // Bitmaps and contexts share the counter, so no bitmap handle ever equals a context handle.
    const auto handle = static_cast<BitmapHandle>(NewHandle());
    m_bitmaps[handle] = BitmapSize{width, height};
    return handle;
}

DcHandle EmulatedWindowSystem::NewContext(WindowHandle window, BitmapHandle selected) {
    const auto dc = static_cast<DcHandle>(NewHandle());
    m_contexts[dc] = Context{window, selected};
    return dc;
}

DcHandle EmulatedWindowSystem::OpenWindowContext(WindowHandle window) {
    return NewContext(window, BitmapHandle{});
}

void EmulatedWindowSystem::CloseWindowContext(DcHandle dc) {
    // Only window contexts are closed here; an unknown handle or a memory context is left as it
    // is.
    if (auto found = m_contexts.find(dc);
        found != m_contexts.end() && found->second.window != WindowHandle{}) {
        m_contexts.erase(found);
    }
}

std::optional<DrawingTarget> EmulatedWindowSystem::TargetOf(DcHandle dc) const {
    auto found = m_contexts.find(dc);
    if (found == m_contexts.end()) {
        return std::nullopt;
    }
    return DrawingTarget{found->second.window, found->second.selected};
}

std::size_t EmulatedWindowSystem::LiveMemoryContexts() const {
    return static_cast<std::size_t>(
        std::count_if(m_contexts.begin(), m_contexts.end(),
                      [](const auto& entry) { return entry.second.window == WindowHandle{}; }));
}

bool EmulatedWindowSystem::IsSelected(BitmapHandle bitmap) const {
    return std::any_of(m_contexts.begin(), m_contexts.end(),
                       [bitmap](const auto& entry) { return entry.second.selected == bitmap; });
}

bool EmulatedWindowSystem::GetObject(BitmapHandle bitmap, BitmapInfo& info) {
    auto found = m_bitmaps.find(bitmap);
    if (found == m_bitmaps.end()) {
        return false;
    }
    info.bmWidth = found->second.width;
    info.bmHeight = found->second.height;
    return true;
}

bool EmulatedWindowSystem::DeleteObject(BitmapHandle bitmap) {
    // Windows keeps a stock object whatever is asked, and refuses to delete a
    // bitmap that is still selected into a context.
    if (bitmap == m_stockBitmap) {
        return true;
    }
    // A bitmap selected into a memory context must first be selected out, or the context deleted,
    // before it can be deleted.
    if (m_bitmaps.count(bitmap) == 0 || IsSelected(bitmap)) {
        return false;
    }
    m_bitmaps.erase(bitmap);
    m_device.ForgetBitmap(bitmap);
    return true;
}

DcHandle EmulatedWindowSystem::CreateCompatibleDC(DcHandle dc) {
    // Windows makes a context compatible with the screen for a null one and
    // none for a handle that is no context.
    if (m_failMemoryContexts || (dc != DcHandle{} && m_contexts.count(dc) == 0)) {
        return DcHandle{};
    }
    return NewContext(WindowHandle{}, m_stockBitmap);
}

bool EmulatedWindowSystem::DeleteDC(DcHandle dc) {
    // A window's context is released, not deleted.
    auto found = m_contexts.find(dc);
    // Deleting a context does not delete its selected bitmap; once the context is gone, that
    // bitmap is free to delete.
    if (found == m_contexts.end() || found->second.window != WindowHandle{}) {
        return false;
    }
    m_contexts.erase(found);
    return true;
}

BitmapHandle EmulatedWindowSystem::SelectObject(DcHandle dc, BitmapHandle bitmap) {
    // Only a memory context takes a bitmap, and only a bitmap that exists.
    auto found = m_contexts.find(dc);
    if (found == m_contexts.end() || found->second.window != WindowHandle{} ||
        m_bitmaps.count(bitmap) == 0) {
        return BitmapHandle{};
    }
    // The previous selection is returned (the stock bitmap on a first call) so the caller can
    // select it back; a failure returns the null handle.
    return std::exchange(found->second.selected, bitmap);
}

bool EmulatedWindowSystem::BitBlt(DcHandle dest, int x, int y, int cx, int cy, DcHandle source,
                                  int sx, int sy, std::uint32_t rop) {
    const std::optional<DrawingTarget> to = TargetOf(dest);
    const std::optional<DrawingTarget> from = TargetOf(source);
    // The destination size is also passed as the source size, so nothing stretches; the device is
    // not called when a handle or the raster operation is refused.
    return to && from && rop == SRCCOPY &&
           m_device.CopyPixels(*to, x, y, cx, cy, *from, sx, sy, cx, cy, false);
}

bool EmulatedWindowSystem::StretchBlt(DcHandle dest, int x, int y, int cx, int cy, DcHandle source,
                                      int sx, int sy, int scx, int scy, std::uint32_t rop) {
    // No mirroring: a stretch between sizes that are not positive is refused.
    const std::optional<DrawingTarget> to = TargetOf(dest);
    const std::optional<DrawingTarget> from = TargetOf(source);
    return to && from && rop == SRCCOPY && cx > 0 && cy > 0 && scx > 0 && scy > 0 &&
           m_device.CopyPixels(*to, x, y, cx, cy, *from, sx, sy, scx, scy, true);
}

bool EmulatedWindowSystem::DrawIcon(DcHandle dc, int x, int y, IconHandle icon) {
    const std::optional<DrawingTarget> to = TargetOf(dc);
    return to && m_device.DrawIconPixels(*to, x, y, icon);
}

}  // namespace quotamin
