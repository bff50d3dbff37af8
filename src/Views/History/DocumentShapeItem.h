#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The page of the empty-history drawing: the document outline filled with
// `fillColor` and stroked 1 px with a gradient from `strokeBright` at the top
// left to `strokeDim` at the bottom right.
class DocumentShapeItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor strokeBright READ strokeBright WRITE setStrokeBright NOTIFY appearanceChanged)
    Q_PROPERTY(QColor strokeDim READ strokeDim WRITE setStrokeDim NOTIFY appearanceChanged)

public:
    explicit DocumentShapeItem(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &color);
    QColor strokeBright() const { return m_bright; }
    void setStrokeBright(const QColor &color);
    QColor strokeDim() const { return m_dim; }
    void setStrokeDim(const QColor &color);

Q_SIGNALS:
    void appearanceChanged();

private:
    void setColor(QColor &field, const QColor &color);

    QColor m_fill;
    QColor m_bright;
    QColor m_dim;
};
