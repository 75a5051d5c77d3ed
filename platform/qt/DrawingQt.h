#pragma once
// What the Qt window system draws with: the program's bitmaps and icons, which
// are files of the Qt resource system compiled into the program (":/quotamin/
// bitmap/<id>" and ":/quotamin/icon/<id>", the same files the Windows
// resource script takes), and the painting on a window (through the painter
// of its paint event) or on a bitmap, pixel for pixel as Windows copies. The
// drawing objects (contexts, selection) are the emulation's
// (EmulatedWindowSystem).

#include "platform/WindowsHeaderOrder.h"

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/Geometry.h"
#include "platform/Handles.h"
#include "platform/emulation/EmulatedWindowSystem.h"

namespace quotamin {

class QtDrawing final : public DrawingDevice {
  public:
    // The painter of a window's paint event; null outside it.
    using PainterOf = std::function<QPainter*(WindowHandle)>;
    explicit QtDrawing(PainterOf painterOf) : m_painterOf(std::move(painterOf)) {}

    // The program's bitmap `resourceId`; a null image when there is none.
    static QImage LoadImage(int resourceId);
    // The pixels of a bitmap, and their end.
    void AddBitmap(BitmapHandle bitmap, QImage image) { m_bitmaps[bitmap] = std::move(image); }
    void ForgetBitmap(BitmapHandle bitmap) override { m_bitmaps.erase(bitmap); }

    // The same handle for every load of one icon; null when there is no such icon.
    IconHandle LoadIcon(int resourceId);
    QIcon Icon(IconHandle icon) const;

    // DrawingDevice. A copy reads a bitmap only: a window's pixels are its
    // painter's device's, which a paint event does not read back.
    bool CopyPixels(const DrawingTarget& to, int x, int y, int cx, int cy,
                    const DrawingTarget& from, int sx, int sy, int scx, int scy,
                    bool stretched) override;
    bool DrawIconPixels(const DrawingTarget& to, int x, int y, IconHandle icon) override;
    bool Fill(const DrawingTarget& to, const Rect& area, const QColor& colour);

  private:
    // Draws on the target with its painter (a window's, or one on its bitmap).
    bool Paint(const DrawingTarget& to, const std::function<void(QPainter&)>& draw);
    // Draws `image` at (x, y) of the target, replacing what is there or
    // blending in its transparent pixels.
    bool Draw(const DrawingTarget& to, int x, int y, const QImage& image,
              QPainter::CompositionMode mode);

    PainterOf m_painterOf;
    std::uintptr_t m_nextIcon = 0x10000;
    std::map<BitmapHandle, QImage> m_bitmaps;
    std::map<int, IconHandle> m_iconsById;
    std::map<IconHandle, QIcon> m_icons;
};

}  // namespace quotamin
