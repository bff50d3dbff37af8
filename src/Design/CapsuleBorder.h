#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The status pill's turning border: a capsule outline lineWidth points wide
// along the inside of the item's rectangle, lit by a conic gradient around
// the item's centre whose bright part starts at `angle` degrees (0 to the
// right, clockwise on screen). Going anticlockwise from there the colour runs
// through 100 %, 30 %, 5 %, 5 %, 30 % and back to 100 % of `color`, evenly
// spaced.
//
// It looks as a Shape filled with that ConicalGradient does, but turns without
// rasterising the outline again: the outline's pixels, their coverage and
// their angle are worked out once per size, and each new angle only looks
// their colours up. (A Shape's outline is a path of several hundred spans,
// which Qt's raster engine hands to its thread pool on every frame.)
class CapsuleBorder : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal angle READ angle WRITE setAngle NOTIFY angleChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)

public:
    explicit CapsuleBorder(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal angle() const { return m_angle; }
    void setAngle(qreal angle);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);

    void paint(QPainter *painter) override;

    // The outline's opacity (0 to 1) at gradient position t in [0, 1),
    // before its colour's own alpha: t = 0 at `angle`, growing anticlockwise.
    static float opacityAt(double t);

Q_SIGNALS:
    void colorChanged();
    void angleChanged();
    void lineWidthChanged();

private:
    struct Pixel {
        int offset = 0;     // in the image's pixels
        float position = 0; // gradient position at angle 0, in table steps
        quint8 coverage = 0;
    };

    void layOut(const QSize &pixels, qreal scale);

    QColor m_color = Qt::transparent;
    qreal m_angle = 0;
    qreal m_lineWidth = 2;

    QImage m_image; // transparent but for the outline's pixels
    std::vector<Pixel> m_pixels;
    std::vector<quint32> m_table; // premultiplied colour at each gradient step
    QColor m_tableColor;
    QSize m_laidOutSize;
    qreal m_laidOutScale = 0;
    qreal m_laidOutLineWidth = -1;
};
