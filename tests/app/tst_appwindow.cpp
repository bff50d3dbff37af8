// The real build/orvel under Xvfb: the dark main window at its default size
// with its minimum, closing hides it while the process lives on, a second
// launch brings it back (or to the front) and exits, Ctrl+Q ends Orvel, a store that cannot be
// opened shows why in a window of its own instead of starting, then ends with
// one log line and a failure status, and where
// OpenGL draws on the CPU the window is drawn without the OpenGL driver ever
// being loaded into Orvel.

#include "X11Probe.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

const QString kOrvel = QStringLiteral(ORVEL_BINARY_DIR "/orvel");
const QString kTitle = QStringLiteral("Orvel");
constexpr int kTimeout = 20000;

} // namespace

class TestAppWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void windowIsDarkAtItsDefaultSize();
    void closeHidesAndASecondLaunchBringsItBack();
    void secondLaunchBringsACoveredWindowToTheFront();
    void ctrlQEndsOrvel();
    void storeThatCannotOpenShowsWhyThenStops();
    void softwareRasterizerStaysOutOfTheProcess_data();
    void softwareRasterizerStaysOutOfTheProcess();

private:
    // Starts Orvel and waits for its window on screen (m_launched).
    void launch(const QStringList &environment = {});
    // Runs another Orvel to its end; its exit code.
    int launchAgain();
    X11Probe::WindowInfo window() const;

    // What Orvel has written so far.
    QString output();

    std::unique_ptr<QProcess> m_orvel;
    QString m_output;
    X11Probe::WindowInfo m_launched;
};

void TestAppWindow::cleanup()
{
    if (m_orvel && m_orvel->state() != QProcess::NotRunning) {
        m_orvel->terminate();
        if (!m_orvel->waitForFinished(5000))
            m_orvel->kill();
        m_orvel->waitForFinished(5000);
    }
    if (m_orvel && QTest::currentTestFailed())
        qInfo().noquote() << "Orvel's output:\n" << output();
    m_orvel.reset();
    m_output.clear();
    m_launched = {};
}

void TestAppWindow::launch(const QStringList &environment)
{
    m_orvel = std::make_unique<QProcess>();
    m_orvel->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &line : environment)
        env.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    m_orvel->setProcessEnvironment(env);
    m_orvel->start(kOrvel);
    QVERIFY(m_orvel->waitForStarted(kTimeout));
    const qint64 pid = m_orvel->processId();
    std::optional<X11Probe::WindowInfo> info;
    QTRY_VERIFY_WITH_TIMEOUT((info = X11Probe::findWindow(pid, kTitle)) && info->viewable, kTimeout);
    m_launched = *info;
}

QString TestAppWindow::output()
{
    m_output += QString::fromUtf8(m_orvel->readAll());
    return m_output;
}

int TestAppWindow::launchAgain()
{
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(kOrvel);
    if (!second.waitForFinished(kTimeout)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

X11Probe::WindowInfo TestAppWindow::window() const
{
    return X11Probe::findWindow(m_orvel->processId(), kTitle).value_or(X11Probe::WindowInfo());
}

void TestAppWindow::windowIsDarkAtItsDefaultSize()
{
    launch();
    const X11Probe::WindowInfo info = m_launched;
    QVERIFY(info.id);
    QCOMPARE(info.geometry.size(), QSize(1100, 720));
    QCOMPARE(info.minimumSize, QSize(860, 600));

    // The window's corners are the window background, #09090B (the accent
    // glow of the background fades out before it reaches them).
    QScreen *screen = QGuiApplication::primaryScreen();
    QImage shot;
    const QColor background(9, 9, 11);
    QTRY_VERIFY_WITH_TIMEOUT(
        (shot = screen->grabWindow(0, info.geometry.x(), info.geometry.y(), info.geometry.width(),
                                   info.geometry.height()).toImage(),
         shot.pixelColor(5, 5) == background),
        kTimeout);
    for (const QPoint &point : {QPoint(5, 5), QPoint(shot.width() - 5, 5), QPoint(5, shot.height() - 5),
                                QPoint(shot.width() - 5, shot.height() - 5)})
        QCOMPARE(shot.pixelColor(point), background);

    const QString folder = QStringLiteral(ORVEL_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    screen->grabWindow(0).save(folder + QStringLiteral("/main-window.png"));

    // A first launch on X11: trusted, no onboarding yet, so no hotkeys.
    QTRY_VERIFY_WITH_TIMEOUT(output().contains(QStringLiteral("[Setup] setupHotkeys called: onboarding=0 "
                                                              "accessibility=1")),
                             kTimeout);
    QVERIFY(!output().contains(QStringLiteral("[Setup] Starting")));
}

void TestAppWindow::closeHidesAndASecondLaunchBringsItBack()
{
    launch();
    const X11Probe::WindowInfo info = m_launched;
    QVERIFY(info.id);

    QVERIFY(X11Probe::requestClose(info.id));
    QTRY_VERIFY_WITH_TIMEOUT(!window().viewable, kTimeout);
    // Hidden, not closed: the same window still exists and Orvel runs on.
    QCOMPARE(window().id, info.id);
    QCOMPARE(m_orvel->state(), QProcess::Running);

    QCOMPARE(launchAgain(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(window().viewable, kTimeout);
    QCOMPARE(window().id, info.id);
    QCOMPARE(window().geometry.size(), QSize(1100, 720));
    QCOMPARE(m_orvel->state(), QProcess::Running);
}

void TestAppWindow::secondLaunchBringsACoveredWindowToTheFront()
{
    launch();
    const X11Probe::WindowInfo info = m_launched;
    QVERIFY(info.id);

    // Another window over Orvel's, with the keys.
    QWindow cover;
    cover.setGeometry(info.geometry);
    cover.show();
    cover.requestActivate();
    const QPoint middle = info.geometry.center();
    QTRY_COMPARE_WITH_TIMEOUT(X11Probe::topWindowAt(middle), quint64(cover.winId()), kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(X11Probe::focusedWindow(), quint64(cover.winId()), kTimeout);

    // Launched again, as from the desktop's menu, the one Orvel shows its
    // window above the other and gives it the keys; the new one exits.
    QCOMPARE(launchAgain(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(X11Probe::topWindowAt(middle), info.id, kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(X11Probe::focusedWindow(), info.id, kTimeout);
    QCOMPARE(window().id, info.id);
    QCOMPARE(m_orvel->state(), QProcess::Running);
}

void TestAppWindow::ctrlQEndsOrvel()
{
    launch();
    const X11Probe::WindowInfo info = m_launched;
    QVERIFY(info.id);
    const QString id = QString::number(info.id);

    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}),
             0);
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")}), 0);

    QVERIFY(m_orvel->waitForFinished(kTimeout));
    QCOMPARE(m_orvel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_orvel->exitCode(), 0);
}

// Orvel does not start without its store: instead of its main window it
// shows why (StoreFailureScreen), and ends with a failure status once that
// window is closed.
void TestAppWindow::storeThatCannotOpenShowsWhyThenStops()
{
    // The store's folder cannot be made: a file stands where it belongs.
    QTemporaryDir data;
    QFile blocker(data.filePath(QStringLiteral("Orvel")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    m_orvel = std::make_unique<QProcess>();
    m_orvel->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    m_orvel->setProcessEnvironment(environment);
    m_orvel->start(kOrvel);
    QVERIFY(m_orvel->waitForStarted(kTimeout));

    std::optional<X11Probe::WindowInfo> shown;
    QTRY_VERIFY_WITH_TIMEOUT((shown = X11Probe::findWindow(m_orvel->processId(), kTitle)) && shown->viewable, kTimeout);
    QVERIFY(shown->geometry.size() != QSize(1100, 720)); // not the main window
    QCOMPARE(m_orvel->state(), QProcess::Running);
    QVERIFY(X11Probe::requestClose(shown->id));

    QVERIFY(m_orvel->waitForFinished(kTimeout));
    QCOMPARE(m_orvel->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_orvel->exitCode(), 1);
    const QStringList lines = output().split(QLatin1Char('\n'));
    QCOMPARE(lines.filter(QStringLiteral("[Setup] Cannot open the store ")).size(), 1);
    // Nothing else started: no main window, no hotkey set-up.
    QCOMPARE(lines.filter(QStringLiteral("setupHotkeys")).size(), 0);
}

QTEST_MAIN(TestAppWindow)
#include "tst_appwindow.moc"

void TestAppWindow::softwareRasterizerStaysOutOfTheProcess_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("driverLoaded");

    // Left to itself Orvel asks another process which driver answers, and
    // draws with the software renderer.
    QTest::newRow("Orvel's choice") << QStringList{QStringLiteral("QT_QUICK_BACKEND="),
                                                   QStringLiteral("QSG_RHI_BACKEND=")}
                                    << false;
    // The user's choice of OpenGL is kept, driver and all.
    QTest::newRow("OpenGL chosen by the user") << QStringList{QStringLiteral("QT_QUICK_BACKEND="),
                                                              QStringLiteral("QSG_RHI_BACKEND=opengl")}
                                               << true;
}

void TestAppWindow::softwareRasterizerStaysOutOfTheProcess()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, driverLoaded);

    // The rig has no GPU: its OpenGL is Mesa's llvmpipe, which draws on the CPU.
    QProcess probe;
    probe.start(kOrvel, {QStringLiteral("--print-opengl-renderer")});
    QVERIFY(probe.waitForFinished(kTimeout));
    QCOMPARE(probe.exitCode(), 0);
    QVERIFY2(probe.readAllStandardOutput().contains("llvmpipe"), "the rig's OpenGL is not llvmpipe");

    launch(environment);
    QVERIFY(m_launched.id);
    // Drawn: the window's corner has its background colour.
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = m_launched.geometry;
    QTRY_VERIFY_WITH_TIMEOUT(screen->grabWindow(0, area.x() + 5, area.y() + 5, 1, 1).toImage().pixelColor(0, 0)
                                 == QColor(9, 9, 11),
                             kTimeout);

    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_orvel->processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QCOMPARE(mapped.contains("swrast_dri") || mapped.contains("libLLVM"), driverLoaded);
}
