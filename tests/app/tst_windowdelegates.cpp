// The launch sequence and the main window's behaviour: closing fades the
// window out and hides it (never closes it), or minimises it when no tray can
// bring it back but a window manager can; minimising and restoring play
// their cues, other window events pass through, and reopening Orvel brings a
// hidden or minimised window back with the restore cue.

#include "App/AppDelegate.h"
#include "App/WindowDelegate.h"
#include "App/WindowPresenter.h"
#include "FakeSoundService.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// A window that notes the resizes it receives.
class RecordingWindow : public QWindow
{
public:
    int resizes = 0;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ++resizes;
        QWindow::resizeEvent(event);
    }
};

} // namespace

class TestWindowDelegates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void closeFadesOutAndHides();
    void closeKeepsTheWindowWithinReach_data();
    void closeKeepsTheWindowWithinReach();
    void hiddenWindowComesBackOpaque();
    void hiddenWindowComesBackWhereTheUserLeftIt();
    void otherEventsReachTheWindow();
    void minimiseAndRestorePlayCues();
    void launchPlaysCueThenSetsUpWindowOnNextTurn();
    void launchWithoutWindowStillFinishes();
    void reopen_data();
    void reopen();

private:
    FakeSoundService m_sounds;
};

void TestWindowDelegates::init()
{
    m_sounds.played.clear();
    SoundService::setShared(&m_sounds);
}

void TestWindowDelegates::cleanup()
{
    SoundService::setShared(nullptr);
}

void TestWindowDelegates::closeFadesOutAndHides()
{
    QWindow window;
    window.show();
    WindowDelegate delegate(&window);

    QVERIFY(!window.close());

    QCOMPARE(m_sounds.played, QStringList{QStringLiteral("tf_minimize")});
    // Fading: still on screen at first, then gone, never destroyed.
    QVERIFY(window.isVisible());
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(window.handle());
    QCOMPARE(window.opacity(), 1.0);
    QCOMPARE(m_sounds.played.size(), 1);
}

void TestWindowDelegates::closeKeepsTheWindowWithinReach_data()
{
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<bool>("minimises");
    QTest::newRow("tray and window manager") << true << true << false;
    QTest::newRow("tray only") << true << false << false;
    // Nothing to bring a hidden window back from: it stays in the window
    // manager's list instead.
    QTest::newRow("window manager only") << false << true << true;
    // Nothing to minimise with either.
    QTest::newRow("neither") << false << false << false;
}

void TestWindowDelegates::closeKeepsTheWindowWithinReach()
{
    QFETCH(bool, tray);
    QFETCH(bool, windowManager);
    QFETCH(bool, minimises);
    QWindow window;
    window.show();
    WindowDelegate delegate(&window, {[tray] { return tray; }, [windowManager] { return windowManager; }});

    QVERIFY(!window.close());

    if (minimises) {
        QTRY_VERIFY(window.windowStates().testFlag(Qt::WindowMinimized));
        QVERIFY(window.isVisible());
        QCOMPARE(window.opacity(), 1.0);
    } else {
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(!window.windowStates().testFlag(Qt::WindowMinimized));
    }
    QVERIFY(window.handle());
    // One cue either way.
    QCOMPARE(m_sounds.played, QStringList{QStringLiteral("tf_minimize")});

    // Opening Orvel again brings it back, whichever way it went.
    AppDelegate app;
    app.setMainWindow(&window);
    QVERIFY(app.applicationShouldHandleReopen(false));
    QVERIFY(window.isVisible());
    QVERIFY(!window.windowStates().testFlag(Qt::WindowMinimized));
    QTRY_COMPARE(window.opacity(), 1.0);
    QVERIFY(m_sounds.played.contains(QStringLiteral("tf_restore")));
}

void TestWindowDelegates::hiddenWindowComesBackOpaque()
{
    QWindow window;
    window.show();
    WindowDelegate delegate(&window);
    window.close();
    QTRY_VERIFY(!window.isVisible());

    window.show();
    QVERIFY(window.isVisible());
    QCOMPARE(window.opacity(), 1.0);
    // And a second close behaves like the first.
    QVERIFY(!window.close());
    QTRY_VERIFY(!window.isVisible());
}

void TestWindowDelegates::hiddenWindowComesBackWhereTheUserLeftIt()
{
    QWindow window;
    window.setGeometry(QRect(100, 80, 400, 300));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WindowDelegate delegate(&window);
    AppDelegate app;
    app.setMainWindow(&window);
    const QPoint left(520, 340);
    window.setPosition(left); // where the user moved it
    QTRY_COMPARE(window.position(), left);

    window.close();
    QTRY_VERIFY(!window.isVisible());
    // While it is hidden, its position is up to the window manager, which
    // places a window that maps again anew.
    window.setPosition(0, 0);
    WindowPresenter::hide(&window); // hiding it again forgets nothing
    QVERIFY(app.applicationShouldHandleReopen(false));
    QVERIFY(window.isVisible());
    QTRY_COMPARE(window.position(), left);
    QCOMPARE(window.size(), QSize(400, 300));

    // Brought forward while it shows, it stays where it is now.
    const QPoint moved(600, 420);
    window.setPosition(moved);
    QTRY_COMPARE(window.position(), moved);
    WindowPresenter::orderFront(&window);
    QCOMPARE(window.position(), moved);

    // And the next hiding keeps the new place.
    window.close();
    QTRY_VERIFY(!window.isVisible());
    window.setPosition(0, 0);
    QVERIFY(app.applicationShouldHandleReopen(false));
    QTRY_COMPARE(window.position(), moved);
}

void TestWindowDelegates::otherEventsReachTheWindow()
{
    RecordingWindow window;
    window.resize(400, 300);
    window.show();
    WindowDelegate delegate(&window);
    const int before = window.resizes;

    window.resize(500, 350);

    QTRY_VERIFY(window.resizes > before);
    QVERIFY(m_sounds.played.isEmpty());
}

void TestWindowDelegates::minimiseAndRestorePlayCues()
{
    QWindow window;
    window.show();
    WindowDelegate delegate(&window);
    // Each change is left to settle: the platform reports it back later.
    auto change = [&window](Qt::WindowStates states) {
        window.setWindowStates(states);
        QCoreApplication::processEvents();
    };

    change(Qt::WindowMinimized);
    QCOMPARE(m_sounds.played, QStringList{QStringLiteral("tf_minimize")});
    change(Qt::WindowNoState);
    QCOMPARE(m_sounds.played, (QStringList{QStringLiteral("tf_minimize"), QStringLiteral("tf_restore")}));
    // Maximising is neither.
    change(Qt::WindowMaximized);
    QCOMPARE(m_sounds.played.size(), 2);
}

void TestWindowDelegates::launchPlaysCueThenSetsUpWindowOnNextTurn()
{
    QWindow window;
    AppDelegate delegate;
    delegate.setMainWindow(&window);
    QSignalSpy setUp(&delegate, &AppDelegate::windowSetUpFinished);

    delegate.applicationDidFinishLaunching();

    QCOMPARE(m_sounds.played, QStringList{QStringLiteral("tf_launch")});
    QVERIFY(!delegate.windowDelegate());
    QVERIFY(!window.isVisible());

    QVERIFY(setUp.wait());
    QVERIFY(delegate.windowDelegate());
    QCOMPARE(delegate.windowDelegate()->window(), &window);
    QVERIFY(window.isVisible());
    // The installed delegate turns a close into hiding.
    QVERIFY(!window.close());
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(m_sounds.played, (QStringList{QStringLiteral("tf_launch"), QStringLiteral("tf_minimize")}));
}

void TestWindowDelegates::launchWithoutWindowStillFinishes()
{
    AppDelegate delegate;
    QSignalSpy setUp(&delegate, &AppDelegate::windowSetUpFinished);
    delegate.applicationDidFinishLaunching();
    QVERIFY(setUp.wait());
    QVERIFY(!delegate.windowDelegate());
    QVERIFY(delegate.applicationShouldHandleReopen(false));
    QCOMPARE(m_sounds.played, QStringList{QStringLiteral("tf_launch")});
}

void TestWindowDelegates::reopen_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("hasVisibleWindows");
    QTest::addColumn<QStringList>("cues");
    QTest::newRow("hidden") << "hidden" << false << QStringList{QStringLiteral("tf_restore")};
    QTest::newRow("minimised") << "minimised" << false << QStringList{QStringLiteral("tf_restore")};
    QTest::newRow("visible") << "visible" << true << QStringList();
}

void TestWindowDelegates::reopen()
{
    QFETCH(QString, before);
    QFETCH(bool, hasVisibleWindows);
    QFETCH(QStringList, cues);
    QWindow window;
    if (before != QLatin1String("hidden"))
        window.show();
    if (before == QLatin1String("minimised"))
        window.setWindowStates(Qt::WindowMinimized);
    AppDelegate delegate;
    delegate.setMainWindow(&window);

    QVERIFY(delegate.applicationShouldHandleReopen(hasVisibleWindows));

    QCOMPARE(m_sounds.played, cues);
    QVERIFY(window.isVisible());
    QVERIFY(!window.windowStates().testFlag(Qt::WindowMinimized));
    QCOMPARE(window.opacity(), 1.0);
}

QTEST_MAIN(TestWindowDelegates)
#include "tst_windowdelegates.moc"
