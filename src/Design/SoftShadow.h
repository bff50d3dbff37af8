#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A blurred rounded rectangle: the glows and drop shadows of the design
// (a shadow of colour c and radius r). It paints without shaders, so it looks
// the same with every scene-graph backend, the software one included.
//
// The shape is the item's rectangle inset by `extent` on every side; the blur
// spills into that margin, and only that spill is drawn (the shape's inside
// stays clear, so translucent shapes keep their own fill). Place it behind its shape with
//     anchors.fill: shape; anchors.margins: -shadow.extent
// and move it with the anchors' margins for an offset.
class SoftShadow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The blur radius; the Gaussian's deviation is half of it.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    // Margin the blur needs around the shape: 1.5 times the radius.
    Q_PROPERTY(qreal extent READ extent NOTIFY radiusChanged)

public:
    explicit SoftShadow(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal extent() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void colorChanged();
    void radiusChanged();
    void cornerRadiusChanged();

private:
    QColor m_color = Qt::transparent;
    qreal m_radius = 0;
    qreal m_cornerRadius = 0;
    QImage m_cache;
    QSize m_cacheSize;
    qreal m_cacheRadius = -1;
    qreal m_cacheCorner = -1;
};
