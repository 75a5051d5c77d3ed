/*
 * Turns dialog-template units into pixels: x values scale by base.x/4 and y values by base.y/8
 * through one rounding helper, and rectangles are built from those conversions, either edge by
 * edge or as a position plus a size.
 */
#include "platform/dialogmanager/DialogUnits.h"

#include <cstdint>

namespace quotamin {

namespace {

// number × numerator / denominator, rounded to the nearest integer, halves away
// from zero, as Win32's MulDiv computes it.
int ScaleRounded(int number, int numerator, int denominator) {
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const std::int64_t half = denominator / 2;
    // Division truncates toward zero, so shifting by half first rounds halves away from zero: 30/4
    // becomes 32/4 = 8, and −6/4 becomes −8/4 = −2.
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

int HorizontalPixels(int units, DialogBaseUnits base) {
    return ScaleRounded(units, base.x, 4);
}

int VerticalPixels(int units, DialogBaseUnits base) {
    return ScaleRounded(units, base.y, 8);
}

Rect MapDialogRect(const Rect& units, DialogBaseUnits base) {
    return {HorizontalPixels(units.left, base), VerticalPixels(units.top, base),
            HorizontalPixels(units.right, base), VerticalPixels(units.bottom, base)};
}

Rect ControlRect(const ControlTemplate& control, DialogBaseUnits base) {
    const int left = HorizontalPixels(control.x, base);
    const int top = VerticalPixels(control.y, base);
    // With base.x 6, x=1 and cx=1 give left 2 and right 2+2=4, where MapDialogRect's right edge of
    // 2 units gives 14/4=3.
    return {left, top, left + HorizontalPixels(control.cx, base),
            top + VerticalPixels(control.cy, base)};
}

Rect ClientRect(const DialogTemplate& dialog, DialogBaseUnits base) {
    return {0, 0, HorizontalPixels(dialog.cx, base), VerticalPixels(dialog.cy, base)};
}

}  // namespace quotamin
