#pragma once

#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The main window's background as one opaque picture, painted again only when
// the size changes: the oBg fill, the dot grid (DotGridTexture's dots at a
// further opacity of 0.35) and over them a radial gradient from oAccent at
// 0.03 to clear, centred at 55 % of the width and 45 % of the height, from
// 80 to 520 points.
//
// Drawn as three full-window layers, a frame would fill every pixel three
// times, blending two gradients; as one opaque picture it is a single copy.
// That matters wherever a frame redraws the whole window, as Qt Quick does
// with OpenGL, and most where OpenGL draws on the CPU.
class WindowBackdrop : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr qreal kDotOpacity = 0.35;
    static constexpr QPointF kGlowCentre{0.55, 0.45}; // unit point of the window
    static constexpr qreal kGlowStartRadius = 80;
    static constexpr qreal kGlowEndRadius = 520;
    static constexpr qreal kGlowOpacity = 0.03;

    explicit WindowBackdrop(QQuickItem *parent = nullptr);

    // Paints the whole background for `size`, the fill included.
    static void paintBackdrop(QPainter *painter, const QSizeF &size);

    void paint(QPainter *painter) override;
};
