#pragma once

#include <QColor>

// The overlays' own literal colours, beside the design tokens.
namespace OverlayPalette {

// From a 24-bit 0xRRGGBB value and an opacity, in sRGB.
inline QColor hex(unsigned rgb, double alpha = 1.0)
{
    QColor color(QRgb(0xFF000000u | rgb));
    color.setAlphaF(float(alpha));
    return color;
}
inline QColor withAlpha(QColor color, double factor)
{
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

inline QColor rodaz() { return hex(0xDFF000); } // the Rodaz lime
inline QColor yellow() { return hex(0xFACC15); }
inline QColor green() { return hex(0x22C55E); }
inline QColor red() { return hex(0xEF4444); }
inline QColor blue() { return hex(0x60A5FA); } // command mode

} // namespace OverlayPalette
