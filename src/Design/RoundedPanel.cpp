/*
 * Draws a panel's fill and border from a handful of stored values. A setter drops a value equal to
 * the stored one; otherwise it stores it and calls changed(), which notifies bindings and
 * schedules a repaint. paint() later reads those fields and the item's current size, fills the
 * shape, then lays the border over it as a dashed stroke or a filled ring. The outlines all come
 * from roundedPath().
 */
#include "Design/RoundedPanel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// A rounded rectangle that starts after the top-leading corner and runs
// clockwise, so that a dash pattern starts where a designer expects it.
QPainterPath roundedPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    // Half the shorter side is the largest radius whose corner arcs don't overlap: a 100 by 40
    // rectangle asked for 50 gets 20, a pill.
    const qreal r = std::clamp<qreal>(radius, 0, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    const qreal d = 2 * r;
    path.moveTo(rect.left() + r, rect.top());
    path.lineTo(rect.right() - r, rect.top());
    // Arc angles count anticlockwise from three o'clock, so starting at 90 and sweeping -90 runs
    // from the top of the corner circle to its right side and keeps the outline clockwise.
    path.arcTo(QRectF(rect.right() - d, rect.top(), d, d), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - r);
    path.arcTo(QRectF(rect.right() - d, rect.bottom() - d, d, d), 0, -90);
    path.lineTo(rect.left() + r, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - d, d, d), 270, -90);
    path.lineTo(rect.left(), rect.top() + r);
    path.arcTo(QRectF(rect.left(), rect.top(), d, d), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

RoundedPanel::RoundedPanel(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void RoundedPanel::changed()
{
    Q_EMIT appearanceChanged();
    update();
}

void RoundedPanel::setRadius(qreal radius)
{
    // qFuzzyCompare is relative and doesn't work against 0, hence the + 1 on both sides.
    if (qFuzzyCompare(m_radius + 1, radius + 1))
        return;
    m_radius = radius;
    changed();
}

void RoundedPanel::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    changed();
}

void RoundedPanel::setBorderWidth(qreal width)
{
    // Clamped before the comparison, so -3 on a borderless panel counts as no change.
    width = std::max<qreal>(0, width);
    if (qFuzzyCompare(m_borderWidth + 1, width + 1))
        return;
    m_borderWidth = width;
    changed();
}

void RoundedPanel::setBorderColor(const QColor &color)
{
    if (m_borderColor == color)
        return;
    m_borderColor = color;
    changed();
}

void RoundedPanel::setBorderColors(const QList<QColor> &colors)
{
    if (m_borderColors == colors)
        return;
    m_borderColors = colors;
    changed();
}

void RoundedPanel::setDashed(bool dashed)
{
    if (m_dashed == dashed)
        return;
    m_dashed = dashed;
    changed();
}

void RoundedPanel::paint(QPainter *painter)
{
    const QRectF bounds(0, 0, width(), height());
    if (bounds.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal radius = std::min({m_radius, bounds.width() / 2, bounds.height() / 2});

    if (m_color.alpha() > 0)
        painter->fillPath(roundedPath(bounds, radius), m_color);

    if (m_borderWidth <= 0)
        return;
    QBrush brush(m_borderColor);
    // A single entry is ignored and borderColor applies. Two or more keep `last` above zero for
    // the division below: three colours land at 0, 0.5 and 1.
    if (m_borderColors.size() >= 2) {
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        const qsizetype last = m_borderColors.size() - 1;
        for (qsizetype i = 0; i <= last; ++i)
            gradient.setColorAt(qreal(i) / qreal(last), m_borderColors.at(i));
        brush = QBrush(gradient);
    } else if (m_borderColor.alpha() == 0) {
        return;
    }

    const qreal w = m_borderWidth;
    if (m_dashed) {
        // Centred on a line half the width inside the edge.
        QPen pen(brush, w, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths count in pen widths, so dividing by w keeps them constant on screen: w = 2
        // gives 3 and 2, drawn as 6 and 4.
        pen.setDashPattern({6 / w, 4 / w});
        painter->strokePath(roundedPath(bounds.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius), pen);
        return;
    }
    // The ring between the edge and a line `w` inside it.
    QPainterPath ring = roundedPath(bounds, radius);
    ring.addPath(roundedPath(bounds.adjusted(w, w, -w, -w), std::max<qreal>(0, radius - w)));
    // Both outlines run clockwise, so a winding fill would cover the middle too. Odd-even leaves
    // out what lies inside both.
    ring.setFillRule(Qt::OddEvenFill);
    painter->fillPath(ring, brush);
}
