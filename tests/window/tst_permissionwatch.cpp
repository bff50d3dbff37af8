// The permission watch over a fake system: the missing list in its fixed
// order, notifications only on change, the 1 s poll, requests that explain
// and check again, and the popover closing when nothing is missing.

#include "FakePermissionChecks.h"
#include "Views/Window/PermissionWatch.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Reads one role from the top row to the bottom through the model's public interface, as a view
// would, so the result shows the order on screen.
QStringList rows(MissingPermissionsModel *model, int role)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->data(model->index(row), role).toString();
    return names;
}

} // namespace

// A real watch asks a fake that answers from a table and records each question with its depth.
// Most tests call poll() themselves and so need no waiting; one lets the timer run.
class TestPermissionWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void missingListKeepsItsOrder_data();
    void missingListKeepsItsOrder();
    void pollReadsInOrderAndPollsEverySecond();
    void unseenWatchDoesNotPoll();
    void unchangedPollNotifiesNothing();
    void changesAreAnnounced();
    void grantRemovesTheBadgeAndClosesThePopover();
    void popoverDoesNotOpenWithNothingMissing();
    void requestShowsGuidanceAndChecksAgain();
    void requestForAGrantedPermissionShowsNothing();
    void guidanceClosesWhenItsPermissionIsGranted();

private:
    // Declared before the watch, which keeps a pointer to it, and so destroyed after it.
    FakePermissionChecks m_checks;
    std::unique_ptr<PermissionWatch> m_watch;
};

void TestPermissionWatch::init()
{
    // The tests count on a fresh fake granting everything: each takes away just the permissions it
    // is about.
    m_checks = FakePermissionChecks();
    m_watch = std::make_unique<PermissionWatch>();
    m_watch->setChecks(&m_checks);
    // Parented to the watch, so the tester stays on guard through the whole test and is deleted
    // along with the watch.
    new QAbstractItemModelTester(m_watch->missingPermissions(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 m_watch.get());
}

void TestPermissionWatch::missingListKeepsItsOrder_data()
{
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("accessibility");
    QTest::addColumn<bool>("screen");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("icons");

    QTest::newRow("all granted") << true << true << true << QStringList() << QStringList();
    QTest::newRow("only accessibility missing") << true << false << true << QStringList{"Accessibility"}
                                                << QStringList{"checkmark.seal.fill"};
    QTest::newRow("all missing") << false << false << false
                                 << QStringList{"Microphone", "Accessibility", "Screen Recording"}
                                 << QStringList{"mic.fill", "checkmark.seal.fill", "rectangle.on.rectangle"};
    QTest::newRow("screen and microphone") << false << true << false
                                           << QStringList{"Microphone", "Screen Recording"}
                                           << QStringList{"mic.fill", "rectangle.on.rectangle"};
}

void TestPermissionWatch::missingListKeepsItsOrder()
{
    QFETCH(bool, microphone);
    QFETCH(bool, accessibility);
    QFETCH(bool, screen);
    QFETCH(QStringList, names);
    QFETCH(QStringList, icons);

    // Lost one by one in reverse order; the list keeps its own order.
    m_watch->start();
    // In the row "screen and microphone" the list holds Screen Recording after the first poll, is
    // unchanged after the second, and gets Microphone in front of it at the third.
    m_checks.granted[Permission::screenRecording] = screen;
    m_watch->poll();
    m_checks.granted[Permission::accessibility] = accessibility;
    m_watch->poll();
    m_checks.granted[Permission::microphone] = microphone;
    m_watch->poll();

    MissingPermissionsModel *model = m_watch->missingPermissions();
    QCOMPARE(rows(model, MissingPermissionsModel::NameRole), names);
    QCOMPARE(rows(model, MissingPermissionsModel::IconRole), icons);
    // The count is a value of its own on the watch and has to agree with the rows.
    QCOMPARE(m_watch->missingCount(), names.size());
}

void TestPermissionWatch::pollReadsInOrderAndPollsEverySecond()
{
    QVERIFY(!m_watch->isPolling());
    m_watch->start();
    QVERIFY(m_watch->isPolling());
    using D = PermissionChecks::Depth;
    // The order of asking is not the order of the list: accessibility is asked first here, while
    // the list puts the microphone on top. Starting reads all three at once, before the timer has
    // fired.
    const QList<QPair<Permission, D>> firstRead{
        {Permission::accessibility, D::quick}, {Permission::microphone, D::quick}, {Permission::screenRecording, D::quick}};
    QCOMPARE(m_checks.asked, firstRead);

    // The timer keeps asking on its own.
    m_checks.granted[Permission::microphone] = false;
    QSignalSpy microphone(m_watch.get(), &PermissionWatch::hasMicrophoneChanged);
    // Runs the event loop until the signal comes, for at most three intervals, which leaves room
    // for a slow machine. No poll() is called, so only the timer can have noticed the change.
    QVERIFY(microphone.wait(3 * PermissionWatch::kPollIntervalMs));
    QVERIFY(!m_watch->hasMicrophone());
}

// A window nobody sees asks the system nothing; seen again, it is up to date
// at once and polls on.
void TestPermissionWatch::unseenWatchDoesNotPoll()
{
    m_watch->setSeen(false);
    m_watch->start();
    QVERIFY(!m_watch->isPolling());
    QCOMPARE(m_checks.asked.size(), 3); // the first read all the same

    m_checks.granted[Permission::microphone] = false;
    // The event loop does not run between this call and the next check, so the new value must come
    // from a read made inside setSeen() and not from the timer.
    m_watch->setSeen(true);
    QVERIFY(!m_watch->hasMicrophone());
    QVERIFY(m_watch->isPolling());

    m_watch->setSeen(false);
    QVERIFY(!m_watch->isPolling());
}

void TestPermissionWatch::unchangedPollNotifiesNothing()
{
    m_checks.granted[Permission::accessibility] = false;
    // The missing permission is found by this first read. The spies are made after it, so its
    // notifications are not counted.
    m_watch->start();
    QSignalSpy microphone(m_watch.get(), &PermissionWatch::hasMicrophoneChanged);
    QSignalSpy accessibility(m_watch.get(), &PermissionWatch::hasAccessibilityChanged);
    QSignalSpy screen(m_watch.get(), &PermissionWatch::hasScreenRecordingChanged);
    QSignalSpy count(m_watch.get(), &PermissionWatch::missingCountChanged);
    // A reset would make a view rebuild its rows, so an unchanged poll must not cause one either.
    QSignalSpy reset(m_watch->missingPermissions(), &QAbstractItemModel::modelReset);

    for (int i = 0; i < 3; ++i)
        m_watch->poll();

    // Counts cannot be negative, so a sum of 0 means that none of the five signals was sent.
    QCOMPARE(microphone.count() + accessibility.count() + screen.count() + count.count() + reset.count(), 0);
}

void TestPermissionWatch::changesAreAnnounced()
{
    m_watch->start();
    QSignalSpy accessibility(m_watch.get(), &PermissionWatch::hasAccessibilityChanged);
    // Sent on the way from missing to granted only, while the changed signal goes out both ways:
    // losing and regaining the permission gives 2 changes and 1 grant.
    QSignalSpy granted(m_watch.get(), &PermissionWatch::accessibilityGranted);

    m_checks.granted[Permission::accessibility] = false;
    m_watch->poll();
    QCOMPARE(accessibility.count(), 1);
    QCOMPARE(granted.count(), 0);

    m_checks.granted[Permission::accessibility] = true;
    m_watch->poll();
    QCOMPARE(accessibility.count(), 2);
    QCOMPARE(granted.count(), 1);
    QVERIFY(m_watch->hasAccessibility());
}

void TestPermissionWatch::grantRemovesTheBadgeAndClosesThePopover()
{
    m_checks.setAll(false);
    m_watch->start();
    m_watch->togglePopover();
    QVERIFY(m_watch->popoverOpen());

    // One grant leaves the popover open with fewer rows.
    m_checks.granted[Permission::microphone] = true;
    m_watch->poll();
    QVERIFY(m_watch->popoverOpen());
    QCOMPARE(m_watch->missingCount(), 2);

    // Made after the popover opened, so the single signal counted below is the closing one.
    QSignalSpy closed(m_watch.get(), &PermissionWatch::popoverOpenChanged);
    m_checks.setAll(true);
    m_watch->poll();
    QCOMPARE(m_watch->missingCount(), 0);
    QVERIFY(!m_watch->popoverOpen());
    QCOMPARE(closed.count(), 1);
}

void TestPermissionWatch::popoverDoesNotOpenWithNothingMissing()
{
    m_watch->start();
    // The toggle is ignored while the list is empty, since the popover would have no rows to show.
    m_watch->togglePopover();
    QVERIFY(!m_watch->popoverOpen());
}

void TestPermissionWatch::requestShowsGuidanceAndChecksAgain()
{
    m_checks.granted[Permission::microphone] = false;
    m_watch->start();
    // Drops the three quick reads made by start(), so that what follows shows the request's
    // question alone.
    m_checks.asked.clear();
    QSignalSpy guidance(m_watch.get(), &PermissionWatch::guidanceChanged);

    m_watch->request(QStringLiteral("microphone"));
    // A request asks about its own permission only, and thoroughly, where the regular read asks
    // about all three quickly.
    QCOMPARE(m_checks.asked, (QList<QPair<Permission, PermissionChecks::Depth>>{
                                 {Permission::microphone, PermissionChecks::Depth::thorough}}));
    QCOMPARE(guidance.count(), 1);
    QCOMPARE(m_watch->guidance(), std::optional(Permission::microphone));
    QCOMPARE(m_watch->guidanceTitle(), QStringLiteral("Microphone"));
    QVERIFY(!m_watch->guidanceText().isEmpty());
    QCOMPARE(m_watch->guidanceProblem(), QStringLiteral("not here"));

    // Checking again while still missing keeps the guidance as it is.
    m_watch->request(Permission::microphone);
    QCOMPARE(guidance.count(), 1);

    // The request's own check finds it granted: the row and the guidance go.
    m_checks.granted[Permission::microphone] = true;
    // No poll() follows: the answer to the request is itself taken into the watch's state, which
    // updates the count and closes the guidance.
    m_watch->request(Permission::microphone);
    QVERIFY(m_watch->hasMicrophone());
    QCOMPARE(m_watch->missingCount(), 0);
    QCOMPARE(m_watch->guidance(), std::nullopt);
}

void TestPermissionWatch::requestForAGrantedPermissionShowsNothing()
{
    m_watch->start();
    // Nothing is missing here, so there is nothing to explain and no guidance is left open.
    m_watch->request(QStringLiteral("screenRecording"));
    QCOMPARE(m_watch->guidance(), std::nullopt);
    // A key that names none of the three permissions is ignored.
    m_watch->request(QStringLiteral("camera"));
    QCOMPARE(m_watch->guidance(), std::nullopt);
}

void TestPermissionWatch::guidanceClosesWhenItsPermissionIsGranted()
{
    m_checks.granted[Permission::accessibility] = false;
    m_checks.granted[Permission::screenRecording] = false;
    m_watch->start();
    m_watch->request(Permission::accessibility);

    // Another permission's grant leaves it open.
    m_checks.granted[Permission::screenRecording] = true;
    // The guidance is tied to its own permission: screen recording leaves the missing list,
    // accessibility is still on it, so the explanation stays.
    m_watch->poll();
    QCOMPARE(m_watch->guidanceKey(), QStringLiteral("accessibility"));

    m_checks.granted[Permission::accessibility] = true;
    m_watch->poll();
    QCOMPARE(m_watch->guidanceKey(), QString());

    // Lost once more, so that a request can open the guidance again and closing it by hand is
    // tried while the permission is still missing.
    m_checks.granted[Permission::accessibility] = false;
    m_watch->poll();
    m_watch->request(Permission::accessibility);
    m_watch->closeGuidance();
    QCOMPARE(m_watch->guidance(), std::nullopt);
}

QTEST_GUILESS_MAIN(TestPermissionWatch)
#include "tst_permissionwatch.moc"
