/*
 * Paints a glow by blurring a mask of the shape on the CPU, tinting it and cutting the shape back
 * out. paint() works in two stages: the blurred alpha mask, which is costly and kept in m_cache,
 * and the tinted copy, which is made anew on each paint that draws. The setters notify and
 * schedule a repaint but leave the cache alone; paint() itself decides whether the mask still
 * fits.
 */
#include "Design/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace {

// One horizontal or vertical box blur of the alpha channel.
void boxBlur(std::vector<float> &alpha, int width, int height, int box, bool horizontal)
{
    if (box < 1)
        return;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    // Results are written back in place, so the window has to read from a copy, or it would pick
    // up values already blurred.
    std::vector<float> line(length);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float & { return horizontal ? alpha[l * width + i] : alpha[i * width + l]; };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        float sum = 0;
        for (int i = -box; i <= box; ++i)
            sum += (i >= 0 && i < length) ? line[i] : 0;
        const float scale = 1.0f / float(2 * box + 1);
        for (int i = 0; i < length; ++i) {
            at(i) = sum * scale;
            const int out = i - box;
            const int in = i + box + 1;
            sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}

} // namespace

SoftShadow::SoftShadow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void SoftShadow::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void SoftShadow::setRadius(qreal radius)
{
    radius = qMax<qreal>(0, radius);
    if (qFuzzyCompare(m_radius + 1, radius + 1))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void SoftShadow::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(m_cornerRadius + 1, radius + 1))
        return;
    m_cornerRadius = radius;
    Q_EMIT cornerRadiusChanged();
    update();
}

qreal SoftShadow::extent() const
{
    // Leaves room for the three blur passes in paint(): radius 10 gives a margin of 15, and three
    // passes reaching 5 pixels each spread exactly that far.
    return std::ceil(m_radius * 1.5);
}

void SoftShadow::paint(QPainter *painter)
{
    const QSize size(int(std::ceil(width())), int(std::ceil(height())));
    if (m_color.alpha() == 0 || size.isEmpty())
        return;
    const qreal margin = extent();
    // Colour is not part of the key, so changing it only redoes the tint. Anything new that alters
    // the mask must be compared here and stored below.
    if (size != m_cacheSize || m_radius != m_cacheRadius || m_cornerRadius != m_cacheCorner) {
        const int w = size.width();
        const int h = size.height();
        QImage shape(size, QImage::Format_Alpha8);
        shape.fill(0);
        {
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(margin, margin, w - 2 * margin, h - 2 * margin), m_cornerRadius, m_cornerRadius);
            p.fillPath(path, Qt::black);
        }
        std::vector<float> alpha(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const uchar *row = shape.constScanLine(y);
            for (int x = 0; x < w; ++x)
                alpha[size_t(y) * w + x] = row[x] / 255.0f;
        }
        // Three box passes approximate a Gaussian of deviation radius / 2.
        const double sigma = m_radius / 2;
        // Three boxes of half-width b have a combined variance of ((2b + 1)^2 - 1) / 4. Solving
        // for b and rounding to the nearest integer gives this formula: radius 10 means sigma 5,
        // sqrt(101) / 2 = 5.02, so box is 5.
        const int box = int(std::floor(std::sqrt(4 * sigma * sigma + 1) / 2));
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(alpha, w, h, box, true);
            boxBlur(alpha, w, h, box, false);
        }
        m_cache = QImage(size, QImage::Format_Alpha8);
        for (int y = 0; y < h; ++y) {
            uchar *row = m_cache.scanLine(y);
            for (int x = 0; x < w; ++x)
                row[x] = uchar(qBound(0.0f, alpha[size_t(y) * w + x], 1.0f) * 255 + 0.5f);
        }
        m_cacheSize = size;
        m_cacheRadius = m_radius;
        m_cacheCorner = m_cornerRadius;
    }
    // Colour the mask: the colour where the mask is opaque, scaled by its alpha.
    QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    QPainter p(&tinted);
    p.drawImage(0, 0, m_cache);
    // SourceIn keeps the new colour in proportion to the alpha already there. The fill is opaque
    // on purpose: the colour's own alpha is applied once, as painter opacity at the end, and using
    // it here too would turn 0.5 into 0.25.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), QColor(m_color.red(), m_color.green(), m_color.blue()));
    // Only what spills outside the shape shows: a translucent shape keeps its
    // own fill instead of taking the glow's colour.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin),
                         m_cornerRadius, m_cornerRadius);
    p.fillPath(shape, Qt::black);
    p.end();
    painter->setOpacity(m_color.alphaF());
    painter->drawImage(0, 0, tinted);
}
