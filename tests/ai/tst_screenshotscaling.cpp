/*
 * Feeds generated pictures through OSControlService::screenshotPng() and decodes the PNG again to
 * see what scaling did. A data table pairs captured sizes with expected ones: pictures whose
 * longer side exceeds 1280 shrink to it in proportion, and others keep their size. Two further
 * tests check that a fitting picture survives pixel for pixel and that a null image yields no
 * value.
 */
#include "Services/AI/OSControlService.h"

#include <QPainter>
#include <QtTest>

namespace {

// A picture whose every pixel differs from its neighbours, so any change shows.
QImage pattern(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));
    }
    return image;
}

} // namespace

class ScreenshotScalingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scaledToFit_data();
    void scaledToFit();
    void fittingPictureKeepsEveryPixel();
    void noPictureGivesNothing();
};

void ScreenshotScalingTest::scaledToFit_data()
{
    QTest::addColumn<QSize>("captured");
    QTest::addColumn<QSize>("expected");

    // The longer side sets the factor: 1280/1440 is 8/9, and 900 * 8/9 gives 800.
    QTest::newRow("1440x900") << QSize(1440, 900) << QSize(1280, 800);
    QTest::newRow("portrait 1280x1600") << QSize(1280, 1600) << QSize(1024, 1280);
    QTest::newRow("2560x1600") << QSize(2560, 1600) << QSize(1280, 800);
    // The height comes to 10 * 1280/1281, about 9.99, so it must round to 10 and not drop to 9.
    QTest::newRow("just too wide") << QSize(1281, 10) << QSize(1280, 10);
    QTest::newRow("fits exactly") << QSize(1280, 1280) << QSize(1280, 1280);
    QTest::newRow("small") << QSize(1280, 720) << QSize(1280, 720);
}

void ScreenshotScalingTest::scaledToFit()
{
    QFETCH(QSize, captured);
    QFETCH(QSize, expected);

    const std::optional<QByteArray> png = OSControlService::screenshotPng(pattern(captured));
    QVERIFY(png);
    QVERIFY(png->startsWith("\x89PNG\r\n\x1a\n"));
    QCOMPARE(QImage::fromData(*png, "PNG").size(), expected);
}

void ScreenshotScalingTest::fittingPictureKeepsEveryPixel()
{
    const QImage captured = pattern(QSize(1280, 720));
    const std::optional<QByteArray> png = OSControlService::screenshotPng(captured);
    QVERIFY(png);
    // The decoder may choose another pixel format, and QImage equality depends on format too,
    // hence the conversion first.
    QCOMPARE(QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32), captured);
}

void ScreenshotScalingTest::noPictureGivesNothing() { QVERIFY(!OSControlService::screenshotPng(QImage())); }

QTEST_GUILESS_MAIN(ScreenshotScalingTest)
#include "tst_screenshotscaling.moc"
