// The real build/orvel under Xvfb after onboarding: the working layout with
// its top bar and floating tab bar, and the up and down arrow keys moving
// the lit tab. Leaves a picture of the window in test-output/.

#include "../app/X11Probe.h"
#include "OrvelProcess.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <cstdlib>

namespace {

constexpr int kTimeout = 20000;

// The accent colour, #FACC15, as the lit tab draws it.
bool isAccent(const QColor &c)
{
    return c.red() > 200 && c.green() > 160 && c.blue() < 90;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void workingLayoutAndArrowKeys();

private:
    QImage shot() const;
    // The centre x of the accent pixels in the tab bar's band, -1 for none.
    int litTabCentre() const;
    void key(const char *name);

    OrvelProcess m_orvel;
    X11Probe::WindowInfo m_window;
};

void TestMainWindow::cleanup()
{
    m_orvel.stopAfterTest();
}

QImage TestMainWindow::shot() const
{
    const QRect g = m_window.geometry;
    return QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
}

int TestMainWindow::litTabCentre() const
{
    const QImage image = shot();
    // The tab bar floats 18 px above the bottom edge and is about 60 px high.
    qint64 sum = 0;
    int count = 0;
    for (int y = image.height() - 80; y < image.height() - 18; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isAccent(image.pixelColor(x, y))) {
                sum += x;
                ++count;
            }
        }
    }
    return count ? int(sum / count) : -1;
}

void TestMainWindow::key(const char *name)
{
    const QString id = QString::number(m_window.id);
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}),
             0);
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(name)}), 0);
}

void TestMainWindow::workingLayoutAndArrowKeys()
{
    // Onboarding is done.
    QString error;
    QVERIFY2(m_orvel.start({}, &error), qPrintable(error + '\n' + m_orvel.output()));
    std::optional<X11Probe::WindowInfo> info;
    QTRY_VERIFY_WITH_TIMEOUT((info = X11Probe::findWindow(m_orvel.processId(), QStringLiteral("Orvel")))
                                 && info->viewable,
                             kTimeout);
    m_window = *info;

    // Home is lit in the tab bar, left of the centre.
    // Read until two readings agree, so the bar's entry is over.
    int home = -1;
    int previous = -2;
    QTRY_VERIFY_WITH_TIMEOUT(((previous = home), (home = litTabCentre())) > 0 && home == previous, kTimeout);
    QVERIFY2(home < m_window.geometry.width() / 2, qPrintable(QString::number(home)));

    // The top bar: its hairline 54 px down, lighter than the background.
    const QImage first = shot();
    QVERIFY(first.pixelColor(first.width() / 2, 53).lightness() > first.pixelColor(first.width() / 2, 60).lightness()
            || first.pixelColor(first.width() / 2, 54).lightness() > first.pixelColor(first.width() / 2, 60).lightness());

    // The top bar: the engine tag's accent text in its right half.
    bool engineTag = false;
    for (int y = 10; y < 44 && !engineTag; ++y) {
        for (int x = first.width() / 2; x < first.width() && !engineTag; ++x)
            engineTag = isAccent(first.pixelColor(x, y));
    }
    QVERIFY(engineTag);

    const QString folder = QStringLiteral(ORVEL_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    QVERIFY(first.save(folder + QStringLiteral("/main-window-home.png")));

    // Down: History is lit, right of Home.
    key("Down");
    int history = -1;
    QTRY_VERIFY_WITH_TIMEOUT((history = litTabCentre()) > home + 40, kTimeout);

    // Down twice more: Settings, then Help; a further Down stays on Help.
    key("Down");
    key("Down");
    int help = -1;
    QTRY_VERIFY_WITH_TIMEOUT((help = litTabCentre()) > history + 100, kTimeout);
    QVERIFY(shot().save(folder + QStringLiteral("/main-window-help.png")));

    // Down on Help stays there, so one Up lands on Settings, between the two.
    key("Down");
    key("Up");
    int settings = -1;
    QTRY_VERIFY_WITH_TIMEOUT((settings = litTabCentre()) > history + 40 && settings < help - 40, kTimeout);

    // Up twice: back to Home (the lit box's glow may still be settling by a
    // pixel or two, so its centre is compared with a small margin).
    key("Up");
    key("Up");
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(litTabCentre() - home) <= 3, kTimeout);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
