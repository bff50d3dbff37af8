#pragma once

#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The faint grid of dots over the window background: a 1 x 1 dot of white at
// 0.035 every 24 points from the top-left corner, redrawn when the size
// changes. The window lays it over oBg at a further opacity of 0.35.
class DotGridTexture : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr int kSpacing = 24;

    explicit DotGridTexture(QQuickItem *parent = nullptr);

    // Top-left corners of the dots for a size: x and y step by 24 from 0
    // while less than the width and height.
    static QList<QPointF> dotPositions(const QSizeF &size);
    // Draws the dots for `size` with `painter` (at the painter's opacity).
    static void paintDots(QPainter *painter, const QSizeF &size);

    void paint(QPainter *painter) override;
};
