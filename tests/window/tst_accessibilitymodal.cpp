// When the main window shows the accessibility card, on a clock the test
// moves: 0.5 s after the window appears, 0.3 s after onboarding completes,
// gone when accessibility is granted, never again after "Skip", never before
// onboarding is complete or under "-UITesting"; and what its buttons do.

#include "FakePermissionChecks.h"
#include "ManualScheduler.h"
#include "StateFixture.h"
#include "Views/Window/AccessibilityModalController.h"
#include "Views/Window/PermissionWatch.h"

#include <QSignalSpy>
#include <QTest>

// The controller and the watch are the real ones; only the permission answers, the clock and the
// four actions are replaced. No test here runs the event loop, so the watch's own timer cannot
// fire between two steps and a changed permission is noticed only through a call the test makes.
class TestAccessibilityModal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void showsHalfASecondAfterTheWindowAppears();
    void showsAfterOnboardingCompletes();
    void neverBeforeOnboardingIsComplete();
    void nothingIsScheduledWhenAccessibilityIsThere();
    void hidesWhenAccessibilityIsGranted();
    void skipIsPermanent();
    void neverUnderUiTesting();
    void openSettingsExplainsAndChecksAgain();
    void installedCopyQuitsOnlyWhenItsLaunchStarted_data();
    void installedCopyQuitsOnlyWhenItsLaunchStarted();
    void revealOpensTheBinarysFolder();

private:
    void setAccessibility(bool granted);

    // Members are destroyed in reverse order: the controller goes before the watch it was given,
    // and the watch before the checks it points to.
    std::unique_ptr<StateFixture> m_fixture;
    AppState *m_state = nullptr;
    FakePermissionChecks m_checks;
    std::unique_ptr<PermissionWatch> m_watch;
    ManualScheduler m_clock;
    std::unique_ptr<AccessibilityModalController> m_modal;
    int m_quits = 0;
    int m_reveals = 0;
    bool m_offer = false;
    bool m_launchStarts = false;
    int m_launches = 0;
};

void TestAccessibilityModal::init()
{
    // The old controller goes first, since it was given the watch and the state that are replaced
    // next.
    m_modal.reset();
    m_watch.reset();
    m_fixture = std::make_unique<StateFixture>();
    m_state = m_fixture->make();
    // Set before the controller gets the state, so that it does not see onboarding completing,
    // which would start the 0.3 s delay.
    m_state->setHasCompletedOnboarding(true);
    m_checks = FakePermissionChecks();
    m_checks.granted[Permission::accessibility] = false;
    m_watch = std::make_unique<PermissionWatch>();
    m_watch->setChecks(&m_checks);
    // The first read happens here, so the controller is handed a watch that already knows
    // accessibility is missing.
    m_watch->start();
    // Assigning in place drops actions left over from the previous test and sets the time back to
    // 0.
    m_clock = ManualScheduler();
    m_quits = m_reveals = m_launches = 0;
    m_offer = m_launchStarts = false;

    m_modal = std::make_unique<AccessibilityModalController>();
    m_modal->setUiTesting(false);
    m_modal->setScheduler(m_clock.function());
    // Filled by position: is an installed copy on offer, launch it and say whether that started,
    // reveal the binary, quit.
    m_modal->setActions({
        [this] { return m_offer; },
        [this] { ++m_launches; return m_launchStarts; },
        [this] { ++m_reveals; },
        [this] { ++m_quits; },
    });
    m_modal->setAppState(m_state);
    m_modal->setPermissionWatch(m_watch.get());
}

void TestAccessibilityModal::setAccessibility(bool granted)
{
    // Changing the fake alone tells nobody; the poll makes the watch read it and pass the change
    // on.
    m_checks.granted[Permission::accessibility] = granted;
    m_watch->poll();
}

void TestAccessibilityModal::showsHalfASecondAfterTheWindowAppears()
{
    QSignalSpy shown(m_modal.get(), &AccessibilityModalController::shownChanged);
    m_modal->appeared();
    // 499 ms and then 1 ms pin the delay to exactly 500: a shorter one fails the first check, a
    // longer one the second.
    m_clock.advance(499);
    QVERIFY(!m_modal->isShown());
    m_clock.advance(1);
    QVERIFY(m_modal->isShown());
    QCOMPARE(shown.count(), 1);
    QCOMPARE(m_modal->description(), QStringLiteral("Needed to paste text at your cursor."));
    QCOMPARE(m_modal->primaryButtonTitle(), QStringLiteral("Show What Orvel Needs"));
    QVERIFY(!m_modal->offersInstalledCopy());
}

void TestAccessibilityModal::showsAfterOnboardingCompletes()
{
    m_state->setHasCompletedOnboarding(false);
    m_modal->appeared();
    m_clock.advance(1000);
    QVERIFY(!m_modal->isShown());

    // The delay counts from this change, not from the window's appearance: the clock stands at
    // 1000, so the card is still absent at 1299 and there at 1300.
    m_state->setHasCompletedOnboarding(true);
    m_clock.advance(299);
    QVERIFY(!m_modal->isShown());
    m_clock.advance(1);
    QVERIFY(m_modal->isShown());
}

void TestAccessibilityModal::neverBeforeOnboardingIsComplete()
{
    m_modal->appeared();
    m_clock.advance(500);
    QVERIFY(m_modal->isShown());

    // Onboarding shown again from the start: the card is held back while
    // its wish to show stays.
    m_state->setHasCompletedOnboarding(false);
    QVERIFY(!m_modal->isShown());
    QVERIFY(m_modal->wantsToShow());
    m_clock.advance(1000);
    QVERIFY(!m_modal->isShown());
}

void TestAccessibilityModal::nothingIsScheduledWhenAccessibilityIsThere()
{
    setAccessibility(true);
    m_modal->appeared();
    // Permission is looked at when the window appears, not just when the delay ends, so not even a
    // pending action is left behind.
    QCOMPARE(m_clock.pendingCount(), 0);

    // Lost later: it comes back only on the next appearance.
    setAccessibility(false);
    m_clock.advance(1000);
    QVERIFY(!m_modal->isShown());
    m_modal->appeared();
    m_clock.advance(500);
    QVERIFY(m_modal->isShown());
}

void TestAccessibilityModal::hidesWhenAccessibilityIsGranted()
{
    m_modal->appeared();
    m_clock.advance(500);
    QVERIFY(m_modal->isShown());

    setAccessibility(true);
    QVERIFY(!m_modal->isShown());
    QVERIFY(!m_modal->wantsToShow());

    // The grant cleared the wish to show, so losing the permission again does not bring the card
    // back by itself.
    setAccessibility(false);
    QVERIFY(!m_modal->isShown());
}

void TestAccessibilityModal::skipIsPermanent()
{
    m_modal->appeared();
    m_clock.advance(500);
    m_modal->skip();
    QVERIFY(!m_modal->isShown());
    QVERIFY(m_modal->isDismissed());

    m_modal->appeared();
    // Off and on again makes the change that normally starts the 0.3 s delay, so both ways to the
    // card are tried after the skip; 5000 ms is well past either delay.
    m_state->setHasCompletedOnboarding(false);
    m_state->setHasCompletedOnboarding(true);
    m_clock.advance(5000);
    QVERIFY(!m_modal->isShown());
    QCOMPARE(m_clock.pendingCount(), 0);
}

void TestAccessibilityModal::neverUnderUiTesting()
{
    m_modal->setUiTesting(true);
    m_modal->appeared();
    m_clock.advance(500);
    QVERIFY(!m_modal->isShown());
}

void TestAccessibilityModal::openSettingsExplainsAndChecksAgain()
{
    m_modal->appeared();
    m_clock.advance(500);
    // Forgets the reads made by start(), so that the count below covers the button alone.
    m_checks.asked.clear();

    // With no installed copy on offer, the primary button explains the permission and checks that
    // one permission once; the card stays because the answer is still no.
    m_modal->primaryAction();
    QCOMPARE(m_watch->guidance(), std::optional(Permission::accessibility));
    QCOMPARE(m_checks.asked.size(), 1);
    QVERIFY(m_modal->isShown());

    // Granted by the time the user checks again: guidance and card go.
    m_watch->closeGuidance();
    m_checks.granted[Permission::accessibility] = true;
    m_modal->openSettings();
    QCOMPARE(m_watch->guidance(), std::nullopt);
    QVERIFY(!m_modal->isShown());
    QCOMPARE(m_quits, 0);
    QCOMPARE(m_launches, 0);
}

void TestAccessibilityModal::installedCopyQuitsOnlyWhenItsLaunchStarted_data()
{
    QTest::addColumn<bool>("starts");
    QTest::newRow("launch started") << true;
    QTest::newRow("launch failed") << false;
}

void TestAccessibilityModal::installedCopyQuitsOnlyWhenItsLaunchStarted()
{
    QFETCH(bool, starts);
    m_offer = true;
    m_launchStarts = starts;
    // Handed over again now that m_offer has changed, so the test does not depend on when the
    // controller asks for it.
    m_modal->setActions({
        [this] { return m_offer; },
        [this] { ++m_launches; return m_launchStarts; },
        [this] { ++m_reveals; },
        [this] { ++m_quits; },
    });
    QCOMPARE(m_modal->primaryButtonTitle(), QStringLiteral("Open Applications Copy"));
    QVERIFY(m_modal->description().startsWith(QStringLiteral("Accessibility is granted per app copy.")));
    m_modal->appeared();
    m_clock.advance(500);

    // The launch happens at once, the quit 400 ms later: pressed at 500, nothing has quit at 899,
    // and at 900 the app quits if the launch started.
    m_modal->primaryAction();
    QCOMPARE(m_launches, 1);
    m_clock.advance(399);
    QCOMPARE(m_quits, 0);
    m_clock.advance(1);
    QCOMPARE(m_quits, starts ? 1 : 0);
    // One comparison for both rows: a started launch leaves no error text, a failed one must leave
    // some.
    QCOMPARE(m_modal->errorText().isEmpty(), starts);
    QVERIFY(m_modal->isShown());
    // With a copy on offer, the button launches it in place of showing the permission guidance.
    QCOMPARE(m_watch->guidance(), std::nullopt);
}

void TestAccessibilityModal::revealOpensTheBinarysFolder()
{
    // Works without the card showing: neither appeared() nor the clock was needed.
    m_modal->revealInFinder();
    QCOMPARE(m_reveals, 1);
}

QTEST_GUILESS_MAIN(TestAccessibilityModal)
#include "tst_accessibilitymodal.moc"
