/*
 * Paints the page outline and repaints it when its look changes. The setters store a new value,
 * ask for a repaint with update() and notify QML through one shared signal. Later paint() reads
 * the stored colours and shimmer and works out the stroke's gradient afresh, so nothing derived is
 * kept between frames.
 */
#include "Views/History/DocumentShapeItem.h"

#include "Views/History/HistoryRules.h"

#include <QLineF>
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
    // Resting: from the dim bottom right to the bright top left. Shimmering:
    // from the bright top left to the dim bottom right.
    const qreal t = m_shimmer;
    const auto mix = [t](const QColor &from, const QColor &to) {
        return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                                float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                float(from.blueF() + (to.blueF() - from.blueF()) * t),
                                float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
    };
    // Both ends travel the same diagonal in opposite directions: at t = 0.25 the start is a
    // quarter of the way up from the bottom right, the end a quarter of the way down from the top
    // left.
    const QPointF start = rect.bottomRight() + (rect.topLeft() - rect.bottomRight()) * t;
    const QPointF end = rect.topLeft() + (rect.bottomRight() - rect.topLeft()) * t;
    const QColor first = mix(m_dim, m_bright);
    const QColor second = mix(m_bright, m_dim);
    // Near t = 0.5 the ends meet in the centre and the gradient has no direction left. Both
    // colours are then about the average of dim and bright, so a plain pen shows no jump.
    if (QLineF(start, end).length() < 0.5) {
        painter->strokePath(path, QPen(first, 1));
        return;
    }
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0, first);
    gradient.setColorAt(1, second);
    painter->strokePath(path, QPen(QBrush(gradient), 1));
}

void DocumentShapeItem::setShimmer(qreal shimmer)
{
    if (qFuzzyCompare(m_shimmer, shimmer))
        return;
    m_shimmer = shimmer;
    update();
    Q_EMIT appearanceChanged();
}

// Takes the member by reference so the three colour setters share one change test; setting an
// equal colour costs no repaint.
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
