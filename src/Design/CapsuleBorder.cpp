#include "Design/CapsuleBorder.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// Steps of the gradient's colour table, as Qt's raster engine keeps it, so
// that the border turns in the same steps as a filled ConicalGradient.
constexpr int kTableSize = 1024;

// The stops: positions and opacities of the colour.
constexpr std::array<std::pair<double, double>, 6> kStops{{
    {0.0, 1.0}, {0.2, 0.3}, {0.4, 0.05}, {0.6, 0.05}, {0.8, 0.3}, {1.0, 1.0},
}};

quint32 premultiplied(const QColor &color, double opacity)
{
    const double alpha = color.alphaF() * opacity;
    const auto channel = [alpha](int value) { return quint32(std::lround(value * alpha)); };
    return channel(255) << 24 | channel(color.red()) << 16 | channel(color.green()) << 8 | channel(color.blue());
}

// A premultiplied pixel with every channel scaled by coverage / 255.
quint32 covered(quint32 pixel, quint32 coverage)
{
    if (coverage == 255)
        return pixel;
    // Two channels at a time, rounded as x / 255 ~ (x + (x >> 8) + 0x80) >> 8.
    quint32 rb = (pixel & 0x00ff00ffu) * coverage;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    quint32 ag = ((pixel >> 8) & 0x00ff00ffu) * coverage;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
    return ag | rb;
}

} // namespace

CapsuleBorder::CapsuleBorder(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void CapsuleBorder::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void CapsuleBorder::setAngle(qreal angle)
{
    if (m_angle == angle)
        return;
    m_angle = angle;
    Q_EMIT angleChanged();
    update();
}

void CapsuleBorder::setLineWidth(qreal width)
{
    width = qMax<qreal>(0, width);
    if (m_lineWidth == width)
        return;
    m_lineWidth = width;
    Q_EMIT lineWidthChanged();
    update();
}

float CapsuleBorder::opacityAt(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    for (size_t i = 1; i < kStops.size(); ++i) {
        const auto [to, toOpacity] = kStops[i];
        if (t <= to) {
            const auto [from, fromOpacity] = kStops[i - 1];
            return float(fromOpacity + (toOpacity - fromOpacity) * (t - from) / (to - from));
        }
    }
    return float(kStops.back().second);
}

void CapsuleBorder::layOut(const QSize &pixels, qreal scale)
{
    m_laidOutSize = pixels;
    m_laidOutScale = scale;
    m_laidOutLineWidth = m_lineWidth;
    m_pixels.clear();

    // The outline's coverage, drawn once: the capsule less the capsule inset
    // by the line width.
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    const qreal w = width();
    const qreal h = height();
    const qreal d = std::min({m_lineWidth, w / 2, h / 2});
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        QPainterPath outline;
        outline.setFillRule(Qt::OddEvenFill);
        outline.addRoundedRect(QRectF(0, 0, w, h), h / 2, h / 2);
        outline.addRoundedRect(QRectF(d, d, w - 2 * d, h - 2 * d), h / 2 - d, h / 2 - d);
        p.fillPath(outline, Qt::black);
    }

    // Each pixel's place on the gradient, as Qt's conic gradient finds it:
    // from the pixel's centre, 1 - atan2(dy, dx) / 2pi turns at angle 0.
    const double cx = w * scale / 2;
    const double cy = h * scale / 2;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *row = mask.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            if (!row[x])
                continue;
            const double turns = 1 - std::atan2(y + 0.5 - cy, x + 0.5 - cx) / (2 * std::numbers::pi);
            m_pixels.push_back({y * pixels.width() + x, float(turns * (kTableSize - 1)), quint8(row[x])});
        }
    }

    m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    m_image.setDevicePixelRatio(scale);
}

void CapsuleBorder::paint(QPainter *painter)
{
    if (m_color.alpha() == 0 || width() <= 0 || height() <= 0)
        return;
    const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QSize pixels(int(std::ceil(width() * scale)), int(std::ceil(height() * scale)));
    if (pixels != m_laidOutSize || scale != m_laidOutScale || m_lineWidth != m_laidOutLineWidth)
        layOut(pixels, scale);

    if (m_table.empty() || m_tableColor != m_color) {
        m_table.resize(kTableSize);
        for (int i = 0; i < kTableSize; ++i)
            m_table[size_t(i)] = premultiplied(m_color, opacityAt(double(i) / (kTableSize - 1)));
        m_tableColor = m_color;
    }

    // The gradient turned clockwise by the angle: each pixel is that much
    // further along the table.
    double turned = std::fmod(m_angle, 360.0);
    if (turned < 0)
        turned += 360.0;
    const float shift = float(turned / 360.0 * (kTableSize - 1)) + 0.5f;
    auto *bits = reinterpret_cast<quint32 *>(m_image.bits());
    for (const Pixel &pixel : m_pixels) {
        const int step = int(pixel.position + shift) % kTableSize;
        bits[pixel.offset] = covered(m_table[size_t(step)], pixel.coverage);
    }
    painter->drawImage(QPointF(0, 0), m_image);
}
