/*
 * Loads the program's bitmaps and icons from the Qt resource system and draws on the emulation's
 * targets. A target is either a window, drawn through the painter of its paint event, or a bitmap
 * kept here as a QImage under its handle. Every drawing method goes through Paint, which picks the
 * painter, and most go through Draw, which places an image with a composition mode. Icons get
 * handles counted up from m_nextIcon and cached by resource id. A bitmap can be drawn on or copied
 * from only after AddBitmap.
 */
#include "platform/qt/DrawingQt.h"

#include <QtCore/QFile>
#include <QtCore/QString>

namespace quotamin {

namespace {

constexpr int kIconPixels = 32;

// For example, ("icon", 107) gives ":/quotamin/icon/107".
QString ResourcePath(const char* kind, int resourceId) {
    return QStringLiteral(":/quotamin/%1/%2").arg(QLatin1String(kind)).arg(resourceId);
}

}  // namespace

QImage QtDrawing::LoadImage(int resourceId) {
    QImage image(ResourcePath("bitmap", resourceId));
    // RGB32 gives every loaded bitmap one pixel layout with opaque pixels. A null image is
    // returned as it is.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

IconHandle QtDrawing::LoadIcon(int resourceId) {
    // A cached id returns its first handle, so repeated loads never add icons.
    if (auto known = m_iconsById.find(resourceId); known != m_iconsById.end()) {
        return known->second;
    }
    const QString path = ResourcePath("icon", resourceId);
    // A missing or unreadable icon returns the null handle and caches nothing, so a later load
    // tries again.
    if (!QFile::exists(path)) {
        return IconHandle{};
    }
    QIcon icon(path);
    if (icon.availableSizes().isEmpty()) {
        return IconHandle{};
    }
    const auto handle = static_cast<IconHandle>(m_nextIcon++);
    m_icons.emplace(handle, icon);
    m_iconsById.emplace(resourceId, handle);
    return handle;
}

QIcon QtDrawing::Icon(IconHandle icon) const {
    auto found = m_icons.find(icon);
    return found == m_icons.end() ? QIcon() : found->second;
}

bool QtDrawing::Paint(const DrawingTarget& to, const std::function<void(QPainter&)>& draw) {
    // A target with a window handle is drawn through that window's painter, which is null outside
    // its paint event, so the call then fails.
    if (to.window != WindowHandle{}) {
        QPainter* painter = m_painterOf(to.window);
        if (painter == nullptr) {
            return false;
        }
        // Saved and restored so the composition mode that `draw` sets does not carry over into the
        // rest of the paint event.
        painter->save();
        draw(*painter);
        painter->restore();
        return true;
    }
    auto bitmap = m_bitmaps.find(to.bitmap);
    if (bitmap == m_bitmaps.end()) {
        return false;
    }
    // This painter lives only for this call, so the pixels are in the stored QImage when it
    // returns.
    QPainter painter(&bitmap->second);
    draw(painter);
    return true;
}

bool QtDrawing::Draw(const DrawingTarget& to, int x, int y, const QImage& image,
                     QPainter::CompositionMode mode) {
    return Paint(to, [&](QPainter& painter) {
        painter.setCompositionMode(mode);
        painter.drawImage(x, y, image);
    });
}

bool QtDrawing::CopyPixels(const DrawingTarget& to, int x, int y, int cx, int cy,
                           const DrawingTarget& from, int sx, int sy, int scx, int scy,
                           bool stretched) {
    // Only a bitmap can be a source. A window source, or an unknown bitmap, fails.
    auto bitmap = from.window == WindowHandle{} ? m_bitmaps.find(from.bitmap) : m_bitmaps.end();
    if (bitmap == m_bitmaps.end()) {
        return false;
    }
    const QImage& source = bitmap->second;
    if (!stretched) {
        // The source rectangle is clipped to the bitmap and the destination is shifted by the same
        // amount. For example, sx=-5 and cx=20 on a bitmap 10 wide take columns 0..9 and draw them
        // at x+5. No overlap draws nothing and still succeeds.
        const QRect taken = QRect(sx, sy, cx, cy).intersected(source.rect());
        if (taken.isEmpty()) {
            return true;
        }
        // A copy of the part, since drawing a bitmap onto itself would read what it writes.
        return Draw(to, x + taken.x() - sx, y + taken.y() - sy, source.copy(taken),
                    QPainter::CompositionMode_Source);
    }
    // Nearest-pixel sampling: destination (i, j) takes source (sx + i*scx/cx, sy + j*scy/cy),
    // computed in 64 bits so the product cannot overflow. For example, sx=0, scx=2, cx=4 gives
    // columns 0, 0, 1, 1. Samples outside the source stay transparent, so SourceOver leaves the
    // target there.
    QImage stretchedImage(cx, cy, QImage::Format_ARGB32);
    stretchedImage.fill(Qt::transparent);
    for (int j = 0; j < cy; ++j) {
        const auto row = static_cast<int>(sy + static_cast<std::int64_t>(j) * scy / cy);
        if (row < 0 || row >= source.height()) {
            continue;
        }
        for (int i = 0; i < cx; ++i) {
            const auto column = static_cast<int>(sx + static_cast<std::int64_t>(i) * scx / cx);
            if (column >= 0 && column < source.width()) {
                // Alpha is forced opaque so every sampled pixel replaces what is under it.
                stretchedImage.setPixel(i, j, source.pixel(column, row) | 0xFF000000u);
            }
        }
    }
    return Draw(to, x, y, stretchedImage, QPainter::CompositionMode_SourceOver);
}

bool QtDrawing::DrawIconPixels(const DrawingTarget& to, int x, int y, IconHandle icon) {
    auto found = m_icons.find(icon);
    if (found == m_icons.end()) {
        return false;
    }
    // Always rendered at 32x32 with a pixel ratio of 1, whatever the screen's scale.
    const QImage image = found->second.pixmap(QSize(kIconPixels, kIconPixels), 1.0)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    return Draw(to, x, y, image, QPainter::CompositionMode_SourceOver);
}

bool QtDrawing::Fill(const DrawingTarget& to, const Rect& area, const QColor& colour) {
    // Like every Paint call, this fails for a window outside its paint event.
    return Paint(to, [&](QPainter& painter) {
        painter.fillRect(QRect(area.left, area.top, area.Width(), area.Height()), colour);
    });
}

}  // namespace quotamin
