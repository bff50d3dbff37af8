// The permissions step: the rows follow the checks both ways while the
// screen is shown, requests and "Grant All" go through the window's
// guidance in their order, and the pre-warm runs once per screen where it is
// needed; on Linux its row says it is not needed and nothing runs.
#include "FakePermissionChecks.h"
#include "Views/Onboarding/PermissionsScreenController.h"
#include "Views/Window/PermissionWatch.h"

#include <QtTest>

namespace {

using Depth = PermissionChecks::Depth;

// A pre-warm the test steps by hand.
struct ManualPrewarm {
    int starts = 0;
    std::function<void(int, int, const QString &)> progress;
    std::function<void()> completion;

    PermissionsScreenController::Prewarm function()
    {
        return [this](auto onProgress, auto onCompletion) {
            ++starts;
            progress = std::move(onProgress);
            completion = std::move(onCompletion);
        };
    }
};

QList<Permission> thoroughChecks(const FakePermissionChecks &checks)
{
    QList<Permission> asked;
    for (const auto &[permission, depth] : checks.asked) {
        if (depth == Depth::thorough)
            asked.append(permission);
    }
    return asked;
}

} // namespace

class TestPermissionsScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsFollowThePollBothWays();
    void rowsStartMissingUntilChecked();
    void requestShowsGuidanceAndTakesTheAnswer();
    void grantAllRequestsInOrder_data();
    void grantAllRequestsInOrder();
    void prewarmRunsOncePerScreen();
    void onLinuxThePrewarmIsNotNeeded();
    void prewarmOutlivesTheScreen();
    void targetNames_data();
    void targetNames();
};

void TestPermissionsScreen::rowsFollowThePollBothWays()
{
    FakePermissionChecks checks;
    checks.setAll(false);
    PermissionWatch watch;
    watch.setChecks(&checks);
    PermissionsScreenController screen;
    screen.setPermissionWatch(&watch);
    screen.setPollInterval(20);

    screen.setActive(true);
    QVERIFY(screen.isPolling());
    QVERIFY(!screen.micGranted() && !screen.accessibilityGranted() && !screen.screenRecordingGranted());
    QVERIFY(!screen.allGranted());

    // Granted elsewhere: the rows turn on at a later tick.
    checks.granted[Permission::microphone] = true;
    QTRY_VERIFY(screen.micGranted());
    QVERIFY(!screen.allGranted());
    checks.setAll(true);
    QTRY_VERIFY(screen.allGranted());
    QVERIFY(!screen.automationPrewarmDone()); // never polled

    // Revoked: back to missing, and "Grant All" returns.
    checks.granted[Permission::accessibility] = false;
    QTRY_VERIFY(!screen.accessibilityGranted());
    QVERIFY(!screen.allGranted());
    QVERIFY(screen.micGranted() && screen.screenRecordingGranted());

    // Off screen the poll stops.
    screen.setActive(false);
    QVERIFY(!screen.isPolling());
}

void TestPermissionsScreen::rowsStartMissingUntilChecked()
{
    FakePermissionChecks checks; // all granted
    PermissionWatch watch;
    watch.setChecks(&checks);
    PermissionsScreenController screen;
    screen.setPermissionWatch(&watch);
    QVERIFY(!screen.allGranted());
    QVERIFY(checks.asked.isEmpty());

    QSignalSpy grants(&screen, &PermissionsScreenController::grantsChanged);
    screen.setActive(true);
    QVERIFY(screen.allGranted());
    QCOMPARE(grants.count(), 1);
}

void TestPermissionsScreen::requestShowsGuidanceAndTakesTheAnswer()
{
    FakePermissionChecks checks;
    checks.setAll(false);
    PermissionWatch watch;
    watch.setChecks(&checks);
    PermissionsScreenController screen;
    screen.setPermissionWatch(&watch);
    screen.setActive(true);

    checks.asked.clear();
    screen.requestScreenRecording();
    QCOMPARE(thoroughChecks(checks), QList<Permission>{Permission::screenRecording});
    QCOMPARE(watch.guidanceKey(), QStringLiteral("screenRecording"));
    QVERIFY(!screen.screenRecordingGranted());

    // The second try finds it: the row turns on at once and the guidance closes.
    checks.granted[Permission::screenRecording] = true;
    screen.requestScreenRecording();
    QVERIFY(screen.screenRecordingGranted());
    QCOMPARE(watch.guidanceKey(), QString());

    // A check made by the guidance itself shows at once, without a tick.
    checks.granted[Permission::microphone] = true;
    watch.request(QStringLiteral("microphone"));
    QVERIFY(screen.micGranted());
}

void TestPermissionsScreen::grantAllRequestsInOrder_data()
{
    QTest::addColumn<QList<Permission>>("missing");
    QTest::addColumn<QList<Permission>>("expectedOrder");
    QTest::addColumn<QString>("expectedGuidance");

    const auto mic = Permission::microphone;
    const auto acc = Permission::accessibility;
    const auto screen = Permission::screenRecording;
    QTest::newRow("all missing") << QList<Permission>{mic, acc, screen} << QList<Permission>{mic, screen, acc}
                                 << QStringLiteral("microphone");
    QTest::newRow("accessibility and screen") << QList<Permission>{acc, screen} << QList<Permission>{screen, acc}
                                              << QStringLiteral("screenRecording");
    QTest::newRow("accessibility only") << QList<Permission>{acc} << QList<Permission>{acc}
                                        << QStringLiteral("accessibility");
    QTest::newRow("nothing missing") << QList<Permission>{} << QList<Permission>{} << QString();
}

void TestPermissionsScreen::grantAllRequestsInOrder()
{
    QFETCH(QList<Permission>, missing);
    QFETCH(QList<Permission>, expectedOrder);
    QFETCH(QString, expectedGuidance);

    FakePermissionChecks checks;
    for (Permission permission : missing)
        checks.granted[permission] = false;
    PermissionWatch watch;
    watch.setChecks(&checks);
    ManualPrewarm prewarm;
    PermissionsScreenController screen;
    screen.setPermissionWatch(&watch);
    screen.setPrewarm(prewarm.function());
    screen.setActive(true);
    checks.asked.clear();

    screen.requestAll();

    QCOMPARE(thoroughChecks(checks).mid(0, expectedOrder.size()), expectedOrder);
    QCOMPARE(watch.guidanceKey(), expectedGuidance);
    QCOMPARE(prewarm.starts, 1);
    QVERIFY(screen.automationPrewarmRunning());

    // Pressed again while the pre-warm runs: the requests repeat, the
    // pre-warm does not.
    screen.requestAll();
    QCOMPARE(prewarm.starts, 1);
}

void TestPermissionsScreen::prewarmRunsOncePerScreen()
{
    FakePermissionChecks checks;
    PermissionWatch watch;
    watch.setChecks(&checks);
    ManualPrewarm prewarm;
    PermissionsScreenController screen;
    screen.setPermissionWatch(&watch);
    screen.setPrewarm(prewarm.function());
    QCOMPARE(screen.automationRowDescription(), QStringLiteral("Batch-grants so you're not prompted mid-command"));

    // A double click.
    screen.runAutomationPrewarm();
    screen.runAutomationPrewarm();
    QCOMPARE(prewarm.starts, 1);
    QVERIFY(screen.automationPrewarmRunning());
    // Running, no report yet: still the idle text.
    QCOMPARE(screen.automationRowDescription(), QStringLiteral("Batch-grants so you're not prompted mid-command"));

    prewarm.progress(3, 12, QStringLiteral("com.apple.Safari"));
    QCOMPARE(screen.automationRowDescription(), QStringLiteral("Requesting 3 of 12 — Safari"));
    prewarm.completion();
    QVERIFY(screen.automationPrewarmDone());
    QVERIFY(!screen.automationPrewarmRunning());
    QCOMPARE(screen.automationRowDescription(), QStringLiteral("Pre-warmed common app automation"));

    // The granted row does nothing; "Grant All" leaves it alone too.
    screen.runAutomationPrewarm();
    screen.requestAll();
    QCOMPARE(prewarm.starts, 1);
}

void TestPermissionsScreen::onLinuxThePrewarmIsNotNeeded()
{
    // The real pre-warm: no application asks consent here, so the row says
    // the step is not needed, names no application and neither its click nor
    // "Grant All" starts anything.
    FakePermissionChecks checks;
    PermissionWatch watch;
    watch.setChecks(&checks);
    PermissionsScreenController screen;
    screen.setPermissionWatch(&watch);
    screen.setActive(true);
    QSignalSpy changes(&screen, &PermissionsScreenController::automationChanged);

    QVERIFY(!screen.automationNeeded());
    QCOMPARE(screen.automationRowDescription(), QStringLiteral("Linux apps ask no consent to be controlled"));
    screen.runAutomationPrewarm();
    screen.requestAll();
    QVERIFY(!screen.automationPrewarmRunning());
    QVERIFY(!screen.automationPrewarmDone());
    QCOMPARE(changes.count(), 0);
}

void TestPermissionsScreen::prewarmOutlivesTheScreen()
{
    ManualPrewarm prewarm;
    {
        PermissionsScreenController screen;
        screen.setPrewarm(prewarm.function());
        screen.runAutomationPrewarm();
    }
    // The run goes on after Back or Next; its reports reach nobody.
    prewarm.progress(1, 12, QStringLiteral("com.apple.systemevents"));
    prewarm.completion();

    PermissionsScreenController fresh;
    QVERIFY(!fresh.automationPrewarmDone());
    QVERIFY(!fresh.automationPrewarmRunning());
}

void TestPermissionsScreen::targetNames_data()
{
    QTest::addColumn<QString>("bundleId");
    QTest::addColumn<QString>("name");
    QTest::newRow("Safari") << QStringLiteral("com.apple.Safari") << QStringLiteral("Safari");
    QTest::newRow("inner capital") << QStringLiteral("com.apple.iCal") << QStringLiteral("Ical");
    QTest::newRow("all small") << QStringLiteral("com.apple.systemevents") << QStringLiteral("Systemevents");
    QTest::newRow("last part only") << QStringLiteral("com.spotify.client") << QStringLiteral("Client");
    QTest::newRow("SMS") << QStringLiteral("com.apple.MobileSMS") << QStringLiteral("Mobilesms");
    QTest::newRow("words") << QStringLiteral("org.example.my app") << QStringLiteral("My App");
    QTest::newRow("trailing dot") << QStringLiteral("com.apple.") << QStringLiteral("Apple");
    QTest::newRow("no part") << QStringLiteral("...") << QStringLiteral("...");
}

void TestPermissionsScreen::targetNames()
{
    QFETCH(QString, bundleId);
    QFETCH(QString, name);
    QCOMPARE(PermissionsScreenController::targetName(bundleId), name);
}

QTEST_GUILESS_MAIN(TestPermissionsScreen)
#include "tst_permissionsscreen.moc"
