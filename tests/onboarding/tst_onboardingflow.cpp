// The onboarding's step switch and its navigation rules: which screen a
// stored step shows, where every back control and forward control leads, and
// what completion writes.
#include "StateFixture.h"
#include "Views/Onboarding/OnboardingFlowController.h"
#include "Views/Onboarding/ShortcutTutorialController.h"

#include <QtTest>

// Checks onboarding navigation through an AppState built on the fixture's settings and secrets.
// OnboardingFlowController turns the stored step (0 to 4) into a screen name, and its controls
// write a new step back to the state. ShortcutTutorialController shares that state but keeps its
// own phase, so leaving the tutorial moves the flow although neither controller is given the
// other. Each test connects the controllers with setAppState before using them, and most compare
// the screen with what reached the settings.
class TestOnboardingFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedStepChoosesScreen_data();
    void storedStepChoosesScreen();
    void backLeadsToThePreviousScreen_data();
    void backLeadsToThePreviousScreen();
    void providerCardLeadsToTheKeyScreenWithoutAKey();
    void providerCardLeadsToTheShortcutWithAKey();
    void forwardControls();
    void skippingTheKeyReachesTheApp();
    void tutorialPhasesStepWithinTheShortcutStep();
    void completionSetsTheFlagAndShowsTheRecordScreen();
    void completionKeepsTheStepAndSurvivesARestart();
    void showOnboardingKeepsTheCompletionFlag();
};

void TestOnboardingFlow::storedStepChoosesScreen_data()
{
    // The column is a QVariant so that one table can hold numbers, a text and the invalid value
    // that stands for a missing key.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("currentDot");
    QTest::addColumn<bool>("header");

    QTest::newRow("nothing stored") << QVariant() << "welcome" << 0 << false;
    QTest::newRow("0") << QVariant(0) << "welcome" << 0 << false;
    QTest::newRow("1") << QVariant(1) << "apiKey" << 1 << true;
    QTest::newRow("2") << QVariant(2) << "shortcut" << 2 << true;
    QTest::newRow("3") << QVariant(3) << "permissions" << 3 << true;
    QTest::newRow("4") << QVariant(4) << "systemSetup" << 4 << true;
    // From here on the values name no step: 7 and -1 lie outside 0 to 4 and the text is not a
    // number, so each falls back to the welcome, with dot 0 and no header.
    QTest::newRow("7") << QVariant(7) << "welcome" << 0 << false;
    QTest::newRow("-1") << QVariant(-1) << "welcome" << 0 << false;
    QTest::newRow("text") << QVariant(QStringLiteral("shortcut")) << "welcome" << 0 << false;
}

void TestOnboardingFlow::storedStepChoosesScreen()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, screen);
    QFETCH(int, currentDot);
    QFETCH(bool, header);

    StateFixture fixture;
    // An invalid value is not written at all, which tests an absent key instead of an empty one.
    // The write comes before make(), so the state finds it in place from the start.
    if (stored.isValid())
        fixture.settings->setValue(QStringLiteral("onboardingStep"), stored);
    OnboardingFlowController flow;
    flow.setAppState(fixture.make());

    QCOMPARE(flow.screen(), screen);
    // Looked up by name at run time: a property that did not exist would read as 0 and fail the
    // rows for steps 1 to 4.
    QCOMPARE(flow.property("step").toInt(), currentDot);
    QCOMPARE(flow.showsHeader(), header);
    QCOMPARE(flow.totalSteps(), 5);
}

void TestOnboardingFlow::backLeadsToThePreviousScreen_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("to");

    QTest::newRow("key screen") << 1 << "welcome";
    // Step 2 goes back to 0, not to 1: the key screen is passed over.
    QTest::newRow("shortcut tutorial (first phase)") << 2 << "welcome";
    QTest::newRow("permissions") << 3 << "shortcut";
    QTest::newRow("system setup") << 4 << "permissions";
    // The edge case: back on step 0 must stay there and, as checked below, emit nothing.
    QTest::newRow("welcome has none") << 0 << "welcome";
}

void TestOnboardingFlow::backLeadsToThePreviousScreen()
{
    QFETCH(int, from);
    QFETCH(QString, to);

    StateFixture fixture;
    AppState *state = fixture.make();
    state->setOnboardingStep(OnboardingStep(from));
    OnboardingFlowController flow;
    flow.setAppState(state);
    // Attached after the starting step is set, so it counts only what back() causes.
    QSignalSpy changed(&flow, &OnboardingFlowController::stepChanged);

    flow.back();

    QCOMPARE(flow.screen(), to);
    QCOMPARE(changed.size(), from == 0 ? 0 : 1);
    // The settings must agree with the screen: from 4 the stored value becomes 3, from 2 it
    // becomes 0. For the welcome row a missing key would read as 0 too.
    QCOMPARE(fixture.settings->value(QStringLiteral("onboardingStep")).toInt(),
             rawValue(OnboardingFlowController::stepBefore(OnboardingStep(from))));
    QVERIFY(!state->hasCompletedOnboarding());
}

void TestOnboardingFlow::providerCardLeadsToTheKeyScreenWithoutAKey()
{
    StateFixture fixture;
    AppState *state = fixture.make();
    OnboardingFlowController flow;
    flow.setAppState(state);

    flow.chooseProvider(QStringLiteral("rez"));
    QCOMPARE(fixture.settings->value(QStringLiteral("selectedProvider")).toString(), QStringLiteral("rez"));
    QCOMPARE(flow.screen(), QStringLiteral("welcome")); // the move comes a moment later
    // The move is delayed, so the event loop has to run before the screen changes; a plain
    // QCOMPARE here would still see the welcome.
    QTRY_COMPARE(flow.screen(), QStringLiteral("apiKey"));
    QCOMPARE(fixture.settings->value(QStringLiteral("onboardingStep")).toInt(), 1);
}

void TestOnboardingFlow::providerCardLeadsToTheShortcutWithAKey()
{
    StateFixture fixture;
    // Put in the fake store before make(), so the key is already there when the state is built. It
    // is what sends the same card to step 2 instead of step 1.
    fixture.secrets.items.insert(QStringLiteral("groqKey"), QStringLiteral("gsk_stored"));
    AppState *state = fixture.make();
    OnboardingFlowController flow;
    flow.setAppState(state);
    QSignalSpy changed(&flow, &OnboardingFlowController::stepChanged);

    // Two quick clicks: two writes of the same step, one visible change.
    flow.chooseProvider(QStringLiteral("rez"));
    flow.chooseProvider(QStringLiteral("rez"));
    QTRY_COMPARE(flow.screen(), QStringLiteral("shortcut"));
    // The screen may already have changed while the second click's move is still pending. Waiting
    // twice the delay gives that move time to run, so the count below covers both clicks.
    QTest::qWait(2 * OnboardingFlowController::kProviderChoiceDelayMs);
    QCOMPARE(changed.size(), 1);
}

void TestOnboardingFlow::forwardControls()
{
    StateFixture fixture;
    AppState *state = fixture.make();
    state->setOnboardingStep(OnboardingStep::shortcut);
    OnboardingFlowController flow;
    flow.setAppState(state);
    // The tutorial and the flow meet only in the state: leave() advances the step there, and the
    // flow's screen follows.
    ShortcutTutorialController tutorial;
    tutorial.setAppState(state);

    tutorial.leave(); // Skip, or Next at the end of the tutorial
    QCOMPARE(flow.screen(), QStringLiteral("permissions"));
    flow.finishPermissions();
    QCOMPARE(flow.screen(), QStringLiteral("systemSetup"));
    QVERIFY(!state->hasCompletedOnboarding());
}

// A refused key or no network: the key screen's "Skip for now" goes on, and
// the onboarding completes without any key stored.
void TestOnboardingFlow::skippingTheKeyReachesTheApp()
{
    StateFixture fixture;
    AppState *state = fixture.make();
    OnboardingFlowController flow;
    flow.setAppState(state);
    flow.chooseProvider(QStringLiteral("rez"));
    QTRY_COMPARE(flow.screen(), QStringLiteral("apiKey"));

    // The key screen is step 1, so skipping leads to step 2, the same place a stored key would
    // have led.
    flow.skipKey();
    QCOMPARE(flow.screen(), QStringLiteral("shortcut"));
    QCOMPARE(fixture.settings->value(QStringLiteral("onboardingStep")).toInt(), 2);
    // A late second click lands here with the step already at 2; it must not push the user past
    // the tutorial.
    flow.skipKey(); // only the key screen skips
    QCOMPARE(flow.screen(), QStringLiteral("shortcut"));

    ShortcutTutorialController tutorial;
    tutorial.setAppState(state);
    tutorial.leave();
    flow.finishPermissions();
    QCOMPARE(flow.screen(), QStringLiteral("systemSetup"));
    flow.complete();
    QVERIFY(state->hasCompletedOnboarding());
    QCOMPARE(state->currentView(), AppView::recorder);
    // Completion does not depend on a key, and skipping must not leave an empty entry in the
    // secret store either.
    QVERIFY(state->groqKey().isEmpty());
    QVERIFY(!fixture.secrets.items.contains(QStringLiteral("groqKey")));
}

void TestOnboardingFlow::tutorialPhasesStepWithinTheShortcutStep()
{
    StateFixture fixture;
    AppState *state = fixture.make();
    state->setOnboardingStep(OnboardingStep::shortcut);
    OnboardingFlowController flow;
    flow.setAppState(state);
    ShortcutTutorialController tutorial;
    tutorial.setAppState(state);
    // Created once the step is already 2, so any signal it records would mean that a phase change
    // had leaked into the step.
    QSignalSpy steps(&flow, &OnboardingFlowController::stepChanged);
    QCOMPARE(tutorial.phase(), 0);

    tutorial.advance();
    QCOMPARE(tutorial.phase(), 1);
    tutorial.advance();
    QCOMPARE(tutorial.phase(), 2);
    tutorial.advance(); // the last phase stays
    QCOMPARE(tutorial.phase(), 2);
    QCOMPARE(steps.size(), 0);

    // Back walks the phases first; the step and its dot stay at 2.
    tutorial.back();
    QCOMPARE(tutorial.phase(), 1);
    tutorial.back();
    QCOMPARE(tutorial.phase(), 0);
    QCOMPARE(flow.property("step").toInt(), 2);
    QCOMPARE(steps.size(), 0);

    // From the first phase, back to the welcome.
    tutorial.back();
    QCOMPARE(flow.screen(), QStringLiteral("welcome"));

    // A new visit starts at the first phase.
    ShortcutTutorialController again;
    // The phase belongs to the controller and is not stored, so a new object begins at 0 whatever
    // the earlier one reached.
    QCOMPARE(again.phase(), 0);
}

void TestOnboardingFlow::completionSetsTheFlagAndShowsTheRecordScreen()
{
    StateFixture fixture;
    AppState *state = fixture.make();
    state->setOnboardingStep(OnboardingStep::systemSetup);
    state->setCurrentView(AppView::onboarding); // a re-run from the tray menu
    OnboardingFlowController flow;
    flow.setAppState(state);
    // Both spies start after the view was set to onboarding, so the single view change counted
    // below is the one made by complete().
    QSignalSpy completed(state, &AppState::hasCompletedOnboardingChanged);
    QSignalSpy view(state, &AppState::currentViewChanged);

    flow.complete();

    QVERIFY(state->hasCompletedOnboarding());
    QCOMPARE(fixture.settings->value(QStringLiteral("hasCompletedOnboarding")).toBool(), true);
    QCOMPARE(state->currentView(), AppView::recorder);
    QCOMPARE(completed.size(), 1);
    QCOMPARE(view.size(), 1);

    // A second completion (Continue after Skip) changes nothing.
    flow.complete();
    QCOMPARE(completed.size(), 1);
    QCOMPARE(view.size(), 1);
}

void TestOnboardingFlow::completionKeepsTheStepAndSurvivesARestart()
{
    StateFixture fixture;
    {
        AppState *state = fixture.make();
        state->setOnboardingStep(OnboardingStep::systemSetup);
        OnboardingFlowController flow;
        flow.setAppState(state);
        flow.complete();
        QCOMPARE(state->onboardingStep(), OnboardingStep::systemSetup);
    }
    // Built from the same fixture as the first state, so the flag and step 4 must come from what
    // that state left behind.
    AppState *restarted = fixture.make();
    QVERIFY(restarted->hasCompletedOnboarding());
    QCOMPARE(restarted->currentView(), AppView::recorder);
    QCOMPARE(restarted->onboardingStep(), OnboardingStep::systemSetup);
}

void TestOnboardingFlow::showOnboardingKeepsTheCompletionFlag()
{
    StateFixture fixture;
    AppState *state = fixture.make();
    OnboardingFlowController flow;
    flow.setAppState(state);
    // Here the step changes after the flow was connected, unlike in most tests above, so the flow
    // has to follow a live state.
    state->setOnboardingStep(OnboardingStep::systemSetup);
    flow.complete();

    // What the tray menu's "Show Onboarding" does.
    state->setOnboardingStep(OnboardingStep::welcome);
    // Reopening takes both calls: the step picks the screen within the onboarding, and the view
    // brings the onboarding back. The completion flag takes no part in choosing the screen.
    state->setCurrentView(AppView::onboarding);
    QCOMPARE(flow.screen(), QStringLiteral("welcome"));
    QVERIFY(state->hasCompletedOnboarding());

    // Through to the end again with Skip for now: back on the record screen.
    state->setOnboardingStep(OnboardingStep::systemSetup);
    // The flag is already true this time, yet complete() must still switch the view, so it cannot
    // return early on the flag alone.
    flow.complete();
    QCOMPARE(state->currentView(), AppView::recorder);
    QVERIFY(state->hasCompletedOnboarding());
}

QTEST_GUILESS_MAIN(TestOnboardingFlow)
#include "tst_onboardingflow.moc"
