#include "Design/WindowBackdrop.h"

#include "Design/DotGridTexture.h"
#include "Design/Theme.h"

#include <QPainter>
#include <QRadialGradient>

WindowBackdrop::WindowBackdrop(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // Every pixel is painted: nothing below needs drawing, nothing blends.
    setOpaquePainting(true);
    setFillColor(Theme::oBg());
    setAntialiasing(true);
    // The picture is as large as the item, pixel for pixel: copied, not
    // filtered (four texels a pixel on a software rasteriser).
    setSmooth(false);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void WindowBackdrop::paint(QPainter *painter)
{
    paintBackdrop(painter, size());
}

void WindowBackdrop::paintBackdrop(QPainter *painter, const QSizeF &area)
{
    painter->fillRect(QRectF(QPointF(0, 0), area), Theme::oBg());
    painter->save();
    painter->setOpacity(kDotOpacity);
    DotGridTexture::paintDots(painter, area);
    painter->restore();

    const QPointF centre(area.width() * kGlowCentre.x(), area.height() * kGlowCentre.y());
    QRadialGradient glow(centre, kGlowEndRadius, centre, kGlowStartRadius);
    glow.setColorAt(0, Theme::withOpacity(Theme::oAccent(), kGlowOpacity));
    glow.setColorAt(1, Qt::transparent);
    painter->fillRect(QRectF(QPointF(0, 0), area), glow);
}
