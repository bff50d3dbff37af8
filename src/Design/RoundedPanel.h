#pragma once

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A rounded rectangle filling the item: an optional fill and an optional
// border of `borderWidth` along the inside of its edge, in one colour or in a
// gradient running from the top-leading to the bottom-trailing corner
// (`borderColors`, evenly spaced), solid or dashed (6 on, 4 off).
//
// Use it instead of a QtQuick.Shapes path for a panel inside a clipping
// parent (a stack of screens, a scrolled list). Qt Quick's software renderer,
// which Orvel chooses where OpenGL draws on the CPU, draws a Shape that has
// moved entirely outside its clip with no clip at all, over whatever lies
// there, and never repaints that area: ghosts of the panel stay on screen
// until the window is redrawn whole. A painted item is clipped like any other.
class RoundedPanel : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY appearanceChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY appearanceChanged)
    // Two or more: the border's gradient, replacing borderColor.
    Q_PROPERTY(QList<QColor> borderColors READ borderColors WRITE setBorderColors NOTIFY appearanceChanged)
    Q_PROPERTY(bool dashed READ dashed WRITE setDashed NOTIFY appearanceChanged)

public:
    explicit RoundedPanel(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    QList<QColor> borderColors() const { return m_borderColors; }
    void setBorderColors(const QList<QColor> &colors);
    bool dashed() const { return m_dashed; }
    void setDashed(bool dashed);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    void changed();

    qreal m_radius = 0;
    QColor m_color = Qt::transparent;
    qreal m_borderWidth = 0;
    QColor m_borderColor = Qt::transparent;
    QList<QColor> m_borderColors;
    bool m_dashed = false;
};
