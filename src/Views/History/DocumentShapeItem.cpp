#include "Views/History/DocumentShapeItem.h"

#include "Views/History/HistoryRules.h"

#include <QLinearGradient>
#include <QPainter>

DocumentShapeItem::DocumentShapeItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DocumentShapeItem::paint(QPainter *painter)
{
    // Half a pixel in, so the 1 px stroke lies fully inside the item.
    const QRectF rect = QRectF(0, 0, width(), height()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = HistoryRules::documentShape(rect);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, m_fill);
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, m_bright);
    gradient.setColorAt(1, m_dim);
    painter->strokePath(path, QPen(QBrush(gradient), 1));
}

void DocumentShapeItem::setColor(QColor &field, const QColor &color)
{
    if (field == color)
        return;
    field = color;
    update();
    Q_EMIT appearanceChanged();
}

void DocumentShapeItem::setFillColor(const QColor &color) { setColor(m_fill, color); }
void DocumentShapeItem::setStrokeBright(const QColor &color) { setColor(m_bright, color); }
void DocumentShapeItem::setStrokeDim(const QColor &color) { setColor(m_dim, color); }
