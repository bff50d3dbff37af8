#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The page of the empty-history drawing: the document outline filled with
// `fillColor` and stroked 1 px with a gradient from `strokeBright` at the top
// left to `strokeDim` at the bottom right. `shimmer` (0 to 1) runs the
// gradient from its resting form (dim end first, from the bottom right) to
// its shimmering form (bright end first, from the top left): ends and
// colours move across, meeting in the middle.
class DocumentShapeItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor strokeBright READ strokeBright WRITE setStrokeBright NOTIFY appearanceChanged)
    Q_PROPERTY(QColor strokeDim READ strokeDim WRITE setStrokeDim NOTIFY appearanceChanged)
    Q_PROPERTY(qreal shimmer READ shimmer WRITE setShimmer NOTIFY appearanceChanged)

public:
    explicit DocumentShapeItem(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &color);
    QColor strokeBright() const { return m_bright; }
    void setStrokeBright(const QColor &color);
    QColor strokeDim() const { return m_dim; }
    void setStrokeDim(const QColor &color);
    qreal shimmer() const { return m_shimmer; }
    void setShimmer(qreal shimmer);

Q_SIGNALS:
    void appearanceChanged();

private:
    void setColor(QColor &field, const QColor &color);

    QColor m_fill;
    QColor m_bright;
    QColor m_dim;
    qreal m_shimmer = 0;
};
