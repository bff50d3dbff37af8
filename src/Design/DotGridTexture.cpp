/*
 * Draws a regular grid of faint white dots over the item, repainting when its width or height
 * changes. The static functions need no item, so the grid can be computed or painted for any size.
 */
#include "Design/DotGridTexture.h"

#include <QPainter>

DotGridTexture::DotGridTexture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

QList<QPointF> DotGridTexture::dotPositions(const QSizeF &size)
{
    // Goes column by column from the top left corner. The far edges are excluded, so a width of
    // exactly kSpacing gives one column, and an empty size gives no dots.
    QList<QPointF> dots;
    for (qreal x = 0; x < size.width(); x += kSpacing) {
        for (qreal y = 0; y < size.height(); y += kSpacing)
            dots.append(QPointF(x, y));
    }
    return dots;
}

void DotGridTexture::paintDots(QPainter *painter, const QSizeF &size)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor dot(Qt::white);
    dot.setAlphaF(0.035f);
    painter->setBrush(dot);
    for (const QPointF &p : dotPositions(size))
        painter->drawEllipse(QRectF(p, QSizeF(1, 1)));
    painter->restore();
}

void DotGridTexture::paint(QPainter *painter)
{
    paintDots(painter, size());
}
