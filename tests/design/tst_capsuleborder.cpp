// The pill's turning border: it must look as the capsule outline filled with
// Qt's conic gradient, with its bright part where the angle says.

#include "Design/CapsuleBorder.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <cmath>

namespace {

// The image is allocated in device pixels but painted in logical units, because it carries the
// pixel ratio. A fractional size is rounded to whole pixels: 301.5 x 47.5 at scale 1 gives 302 x
// 48. painted() and reference() both start here, so their images match in size and format.
QImage blank(QSizeF size, qreal scale)
{
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds undefined memory, so without this the pixels outside the ring would be
    // noise and the comparisons would mean nothing.
    image.fill(Qt::transparent);
    return image;
}

// Calls paint() directly, with no window or scene. The image takes its size from the border, so
// setSize() has to come first.
QImage painted(CapsuleBorder &border, qreal scale)
{
    QImage image = blank(border.size(), scale);
    QPainter painter(&image);
    border.paint(&painter);
    return image;
}

// The same outline filled by Qt's raster engine with a ConicalGradient, as a
// Shape draws it: the gradient turns anticlockwise, so it is given -angle.
QImage reference(QSizeF size, qreal scale, const QColor &color, qreal angle)
{
    QImage image = blank(size, scale);
    const qreal w = size.width(), h = size.height(), d = 2;
    QConicalGradient gradient(w / 2, h / 2, -angle);
    // The stops sit at 0, 0.2, 0.4, 0.6, 0.8 and 1. The list reads the same both ways, so the last
    // stop meets the first at full strength and the gradient has no seam at its start angle.
    const qreal opacities[] = {1.0, 0.3, 0.05, 0.05, 0.3, 1.0};
    for (int i = 0; i < 6; ++i) {
        QColor stop = color;
        // The stop's opacity multiplies the colour's own alpha instead of replacing it: a colour
        // at alpha 128 has about 0.15 at the 0.3 stops.
        stop.setAlphaF(color.alphaF() * opacities[i]);
        gradient.setColorAt(i * 0.2, stop);
    }
    QPainterPath outline;
    outline.setFillRule(Qt::OddEvenFill);
    outline.addRoundedRect(QRectF(0, 0, w, h), h / 2, h / 2);
    // Under the odd-even rule this second outline cuts the middle out of the first and leaves a
    // ring 2 units wide. Its radius shrinks by the same 2 units, so for a height of 52 the radii
    // are 26 and 24 and the ring stays equally thick round the ends.
    outline.addRoundedRect(QRectF(d, d, w - 2 * d, h - 2 * d), h / 2 - d, h / 2 - d);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline, gradient);
    return image;
}

// Returns the worst difference of a single channel over all pixels, so one bad pixel is enough to
// show. The values are premultiplied, so a colour error weighs less where the pixel is faint. It
// walks the rows and columns of a, so b must be at least as large.
int largestChannelDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qAlpha(ra[x]) - qAlpha(rb[x])), std::abs(qRed(ra[x]) - qRed(rb[x])),
                                std::abs(qGreen(ra[x]) - qGreen(rb[x])), std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
        }
    }
    return largest;
}

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without the suffix,
// which Qt Test then runs once per row.
class TestCapsuleBorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void looksAsTheConicGradientFill_data();
    void looksAsTheConicGradientFill();
    void brightPartFollowsTheAngle_data();
    void brightPartFollowsTheAngle();
    void followsSizeAndColour();
};

void TestCapsuleBorder::looksAsTheConicGradientFill_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<qreal>("angle");
    const QColor red(0xEF, 0x44, 0x44);
    QTest::newRow("pill, start") << QSizeF(360, 52) << qreal(1) << red << qreal(0);
    QTest::newRow("pill, a quarter") << QSizeF(360, 52) << qreal(1) << red << qreal(90);
    QTest::newRow("pill, odd angle") << QSizeF(360, 52) << qreal(1) << QColor(0xDF, 0xF0, 0x00) << qreal(217.3);
    QTest::newRow("pill, nearly round") << QSizeF(360, 52) << qreal(1) << red << qreal(359.9);
    // Rounded up to 302 x 48 pixels, so the outline ends halfway through the last column and row,
    // and the soft edge there has to match too.
    QTest::newRow("fractional size") << QSizeF(301.5, 47.5) << qreal(1) << QColor(0xFA, 0xCC, 0x15) << qreal(33);
    QTest::newRow("twice the pixels") << QSizeF(360, 52) << qreal(2) << red << qreal(145);
    QTest::newRow("translucent colour") << QSizeF(200, 40) << qreal(1) << QColor(34, 197, 94, 128) << qreal(300);
}

void TestCapsuleBorder::looksAsTheConicGradientFill()
{
    QFETCH(QSizeF, size);
    QFETCH(qreal, scale);
    QFETCH(QColor, color);
    QFETCH(qreal, angle);
    CapsuleBorder border;
    border.setSize(size);
    border.setColor(color);
    border.setAngle(angle);
    const QImage drawn = painted(border, scale);
    const QImage expected = reference(size, scale, color, angle);
    // Checked before the pixels, because the difference below reads the second image by the first
    // one's dimensions.
    QCOMPARE(drawn.size(), expected.size());
    // Rounding apart, the same pixels.
    QVERIFY2(largestChannelDifference(drawn, expected) <= 3,
             qPrintable(QStringLiteral("differs by %1").arg(largestChannelDifference(drawn, expected))));
}

void TestCapsuleBorder::brightPartFollowsTheAngle_data()
{
    QTest::addColumn<qreal>("angle");
    QTest::addColumn<QPoint>("bright");
    QTest::addColumn<QPoint>("dim");
    // A 200 x 40 capsule: its right and left ends, the middle of its bottom
    // and top edges. Angles grow clockwise from the right.
    QTest::newRow("right") << qreal(0) << QPoint(199, 20) << QPoint(0, 20);
    QTest::newRow("down") << qreal(90) << QPoint(100, 39) << QPoint(100, 0);
    QTest::newRow("left") << qreal(180) << QPoint(0, 20) << QPoint(199, 20);
    QTest::newRow("up") << qreal(270) << QPoint(100, 0) << QPoint(100, 39);
    // 450 is 360 + 90, so it expects the same two points as "down"; -90 in the next row likewise
    // expects those of "up".
    QTest::newRow("a turn further") << qreal(450) << QPoint(100, 39) << QPoint(100, 0);
    QTest::newRow("backwards") << qreal(-90) << QPoint(100, 0) << QPoint(100, 39);
}

void TestCapsuleBorder::brightPartFollowsTheAngle()
{
    QFETCH(qreal, angle);
    QFETCH(QPoint, bright);
    QFETCH(QPoint, dim);
    CapsuleBorder border;
    border.setSize(QSizeF(200, 40));
    border.setColor(Qt::white);
    border.setAngle(angle);
    const QImage image = painted(border, 1);
    // 240 of 255 leaves room for antialiasing and for the gradient falling off beside its
    // brightest point.
    QVERIFY2(qAlpha(image.pixel(bright)) >= 240, qPrintable(QString::number(qAlpha(image.pixel(bright)))));
    // The far side is at 5 %.
    QVERIFY2(qAlpha(image.pixel(dim)) <= 16, qPrintable(QString::number(qAlpha(image.pixel(dim)))));
    // Only the outline is drawn: the inside and the corners stay clear.
    QCOMPARE(qAlpha(image.pixel(100, 20)), 0);
    // Five pixels below the top edge is already past the 2-pixel ring.
    QCOMPARE(qAlpha(image.pixel(100, 5)), 0);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(199, 39)), 0);
}

// One border is painted, changed and painted again, so a picture kept from the first paint would
// show up as a wrong size or colour.
void TestCapsuleBorder::followsSizeAndColour()
{
    CapsuleBorder border;
    border.setSize(QSizeF(200, 40));
    border.setColor(Qt::white);
    (void)painted(border, 1);

    // Taller and in another colour: drawn anew, not from what it drew before.
    border.setSize(QSizeF(300, 60));
    const QColor yellow(0xFA, 0xCC, 0x15);
    border.setColor(yellow);
    const QImage image = painted(border, 1);
    // The angle was not set here, so this also expects a new border to start at 0.
    QVERIFY(largestChannelDifference(image, reference(QSizeF(300, 60), 1, yellow, 0)) <= 3);

    // A clear colour draws nothing.
    border.setColor(Qt::transparent);
    const QImage clear = painted(border, 1);
    QCOMPARE(clear, blank(QSizeF(300, 60), 1));
}

QTEST_MAIN(TestCapsuleBorder)
#include "tst_capsuleborder.moc"
