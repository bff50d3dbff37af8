// What the start-up needs of the Rodaz coordinator and the overlay
// controllers: a Rodaz command is accepted or ignored, a cancel resets
// everything the user sees and answers a waiting approval with "denied", and
// the pill, mode picker and task-plan controllers keep their state.

#include "StateFixture.h"
#include "LogCapture.h"
#include "OverlayFakes.h"
#include "Models/AppState.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Views/Overlays/FloatingPillController.h"
#include "Views/Overlays/ModePickerController.h"
#include "Views/Overlays/RodazTaskPlanController.h"

#include <QTemporaryDir>
#include <QTest>

using PillState = FloatingPillController::PillState;

// Drives the coordinator and the overlay controllers without a display server's windows or real
// time: a fake host stands behind the overlays and fades end only when a test advances the manual
// clock. init() builds a fresh set of objects for each test but leaves the coordinator
// unconnected; a test that needs the state, pill and panel calls wire() first. Commands and
// cancels go in through the coordinator, and the results are read from the shared state, the
// controllers, the pipeline task and the captured log. The installed-apps setting is the exception
// to the fresh start: it is stored once before the tests and shared by them.
class TestOverlayStubs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void commandWithoutStateIsDropped();
    void emptyCommandIsIgnored_data();
    void emptyCommandIsIgnored();
    void commandStartsAPipeline();
    void installedAppsLoadOncePerProcess();
    void cancelResetsWhatTheUserSees();
    void cancelWithNothingWiredIsSafe();
    void taskPlanControllerDrivesItsPlan();
    void pillKeepsItsState();
    void modePickerSelectsTheCurrentMode();

private:
    void wire();

    std::unique_ptr<StateFixture> m_fixture;
    AppState *m_state = nullptr; // m_fixture's
    std::unique_ptr<FakeOverlayHost> m_host;
    std::unique_ptr<ManualOverlayClock> m_clock;
    std::unique_ptr<FloatingPillController> m_pill;
    std::unique_ptr<RodazTaskPlanController> m_taskPlan;
    std::unique_ptr<RodazCoordinator> m_rodaz;
    std::unique_ptr<LogCapture> m_log;
};

void TestOverlayStubs::initTestCase()
{
    // The list system setup caches; the coordinator reads it once.
    AppState::openUserSettings()->setValue(QStringLiteral("cachedInstalledApps"),
                                           QStringList{QStringLiteral("Calculator"), QStringLiteral("Firefox")});
}

void TestOverlayStubs::init()
{
    // The host and the clock come before the controllers, which get plain pointers to them.
    m_fixture = std::make_unique<StateFixture>();
    m_state = m_fixture->make();
    m_host = std::make_unique<FakeOverlayHost>();
    m_clock = std::make_unique<ManualOverlayClock>();
    m_pill = std::make_unique<FloatingPillController>(nullptr, m_host.get(), m_clock.get());
    m_taskPlan = std::make_unique<RodazTaskPlanController>(nullptr, m_host.get(), m_clock.get());
    m_rodaz = std::make_unique<RodazCoordinator>();
    // Starts last, so a test's exact log counts leave out whatever the set-up above logs.
    m_log = std::make_unique<LogCapture>();
}

void TestOverlayStubs::cleanup()
{
    // The reverse of init(): the coordinator goes before the controllers and the state it points
    // to, and the controllers before their clock and host.
    m_log.reset();
    m_rodaz.reset();
    m_taskPlan.reset();
    m_pill.reset();
    m_clock.reset();
    m_host.reset();
    m_fixture.reset();
}

// Kept out of init() because two tests need a coordinator that has been given nothing.
void TestOverlayStubs::wire()
{
    m_rodaz->setAppState(m_state);
    m_rodaz->setPill(m_pill.get());
    m_rodaz->setTaskPlanPanel(m_taskPlan.get());
}

void TestOverlayStubs::commandWithoutStateIsDropped()
{
    m_rodaz->handleTranscript(QStringLiteral("open the calculator"));

    // Compares the whole list, so the order counts and one more [Rodaz] line would fail. The
    // command is logged before the state is checked.
    QCOMPARE(m_log->matching(QStringLiteral("[Rodaz]")),
             (QStringList{QStringLiteral("[Rodaz] handleTranscript called: 'open the calculator'"),
                          QStringLiteral("[Rodaz] ERROR: appState is nil!")}));
    // The command is dropped before anything is recorded: no task, no intent, no app list.
    QVERIFY(!m_rodaz->pipelineTask());
    QVERIFY(m_rodaz->lastUserIntent().isEmpty());
    QVERIFY(!m_rodaz->hasDiscoveredApps());
}

void TestOverlayStubs::emptyCommandIsIgnored_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("spaces") << "   ";
    QTest::newRow("line breaks and tabs") << "\n\t \r\n";
}

void TestOverlayStubs::emptyCommandIsIgnored()
{
    QFETCH(QString, text);
    wire();
    // A real command first, so there is a run and an intent that the empty one could wrongly
    // replace.
    m_rodaz->handleTranscript(QStringLiteral("open the calculator"));
    const auto running = m_rodaz->pipelineTask();
    // Set by hand to a state other than idle, so that the idle seen below can only come from the
    // empty command.
    m_state->setRodazState(RodazExecutionState::transcribing());

    m_rodaz->handleTranscript(text);

    QCOMPARE(m_log->count(QStringLiteral("[Rodaz] Empty transcript, ignoring")), 1);
    // Only the visible state is reset; without this the user would be left looking at
    // "transcribing" after saying nothing.
    QVERIFY(m_state->rodazState().isIdle());
    // The run already going on is left alone.
    QCOMPARE(m_rodaz->pipelineTask(), running);
    QVERIFY(!running->isCancelled());
    QCOMPARE(m_rodaz->lastUserIntent(), QStringLiteral("open the calculator"));
}

void TestOverlayStubs::commandStartsAPipeline()
{
    wire();
    // The blanks and the line break around the command are there to be trimmed: the intent below
    // is compared without them.
    m_rodaz->handleTranscript(QStringLiteral("  open the calculator \n"));

    QCOMPARE(m_rodaz->lastUserIntent(), QStringLiteral("open the calculator"));
    // Checked with no wait: the state has already changed when handleTranscript() returns.
    QCOMPARE(m_state->rodazState(), RodazExecutionState::generatingScript());
    QVERIFY(m_rodaz->failedAttempts().isEmpty());
    // Held on to so that the replaced task can still be asked whether it was cancelled.
    const auto first = m_rodaz->pipelineTask();
    QVERIFY(first);
    QVERIFY(!first->isCancelled());

    // A new command replaces (and cancels) the running one.
    m_rodaz->handleTranscript(QStringLiteral("mute the sound"));
    QVERIFY(first->isCancelled());
    QVERIFY(m_rodaz->pipelineTask() != first);
    QCOMPARE(m_rodaz->lastUserIntent(), QStringLiteral("mute the sound"));
}

void TestOverlayStubs::installedAppsLoadOncePerProcess()
{
    wire();
    m_rodaz->handleTranscript(QStringLiteral("open the calculator"));
    QVERIFY(m_rodaz->hasDiscoveredApps());
    QCOMPARE(m_rodaz->installedApps(), (QStringList{QStringLiteral("Calculator"), QStringLiteral("Firefox")}));

    // A changed setting must not reach a list that is already loaded: the second command still
    // sees Calculator and Firefox, not Gimp.
    AppState::openUserSettings()->setValue(QStringLiteral("cachedInstalledApps"), QStringList{QStringLiteral("Gimp")});
    m_rodaz->handleTranscript(QStringLiteral("open gimp"));
    QCOMPARE(m_rodaz->installedApps(), (QStringList{QStringLiteral("Calculator"), QStringLiteral("Firefox")}));
    // Puts the shared setting back as initTestCase() left it, for the tests that follow.
    AppState::openUserSettings()->setValue(QStringLiteral("cachedInstalledApps"),
                                           QStringList{QStringLiteral("Calculator"), QStringLiteral("Firefox")});
}

void TestOverlayStubs::cancelResetsWhatTheUserSees()
{
    wire();
    m_rodaz->handleTranscript(QStringLiteral("open the calculator"));
    const auto task = m_rodaz->pipelineTask();
    // The run waits for the user's approval.
    std::optional<bool> approval;
    // Empty until the cancel runs this callback, so the check below tells a denied approval from
    // one that was never answered.
    task->onCancel([&approval] { approval = false; });
    // The waiting state, the pill and the panel are all set by hand, so each has something for the
    // cancel to clear.
    m_state->setRodazState(RodazExecutionState::awaitingPermission(QStringLiteral("gnome-calculator &"), QString(),
                                                                    ScriptType::shellScript));
    m_pill->show(PillState::rodazThinking());
    m_taskPlan->show(QStringLiteral("open the calculator"));

    m_rodaz->cancelPipeline();
    m_clock->advance(1000); // the pill and the panel fade out

    QCOMPARE(m_log->count(QStringLiteral("[Rodaz] Pipeline cancelled by user")), 1);
    QVERIFY(task->isCancelled());
    // An empty optional is not equal to false, so this also proves that the callback ran.
    QCOMPARE(approval, std::optional<bool>(false));
    QVERIFY(!m_rodaz->pipelineTask());
    QVERIFY(m_rodaz->failedAttempts().isEmpty());
    QVERIFY(m_state->rodazState().isIdle());
    QCOMPARE(m_pill->state(), PillState::idle());
    QVERIFY(!m_taskPlan->taskPlan()->isVisible());
    QVERIFY(m_taskPlan->taskPlan()->steps().isEmpty());
    // What survives a cancel.
    QCOMPARE(m_rodaz->lastUserIntent(), QStringLiteral("open the calculator"));
    QVERIFY(m_rodaz->hasDiscoveredApps());
}

void TestOverlayStubs::cancelWithNothingWiredIsSafe()
{
    m_rodaz->cancelPipeline();
    m_rodaz->cancelPipeline();
    // A cancel is logged even when nothing runs, so two calls give two lines.
    QCOMPARE(m_log->count(QStringLiteral("[Rodaz] Pipeline cancelled by user")), 2);

    // The shared state may be gone by then.
    wire();
    // The coordinator was handed this state by wire() and has to notice that it is gone; the
    // cancel must not go through the old pointer.
    m_fixture->state.reset();
    m_state = nullptr;
    m_rodaz->cancelPipeline();
    QCOMPARE(m_pill->state(), PillState::idle());
}

void TestOverlayStubs::taskPlanControllerDrivesItsPlan()
{
    // Taken before the first show and compared again at the end: showing and hiding reuse one plan
    // object, so a holder of the pointer can keep it.
    RodazTaskPlan *plan = m_taskPlan->taskPlan();
    QVERIFY(plan);
    QVERIFY(!plan->isVisible());

    m_taskPlan->show(QStringLiteral("open the calculator"));
    QVERIFY(plan->isVisible());
    QCOMPARE(plan->userIntent(), QStringLiteral("open the calculator"));
    QCOMPARE(plan->steps(), RodazTaskPlan::standardSteps());

    using S = RodazTaskStepStatus;
    auto statuses = [plan] {
        QList<S> result;
        for (const auto &step : plan->steps())
            result.append(step.status);
        return result;
    };
    // Steps count from 0: moving to 2 completes steps 0 and 1, and the failure then marks step 2
    // alone, leaving 3 and 4 pending.
    m_taskPlan->advanceTo(2);
    m_taskPlan->markFailed();
    QCOMPARE(statuses(), (QList<S>{S::completed, S::completed, S::failed, S::pending, S::pending}));
    // Success completes all five steps, the failed and the pending ones too.
    m_taskPlan->markSuccess();
    QCOMPARE(statuses(), QList<S>(5, S::completed));
    m_taskPlan->hide();
    // The plan is emptied by the end of the fade, so the clock has to pass it before the checks.
    m_clock->advance(RodazTaskPlanController::kFadeOutMs);
    QVERIFY(!plan->isVisible());
    QVERIFY(plan->steps().isEmpty());
    QCOMPARE(m_taskPlan->taskPlan(), plan);
}

void TestOverlayStubs::pillKeepsItsState()
{
    FloatingPillController &pill = *m_pill;
    pill.stop(); // no stop callback: nothing happens

    pill.show(PillState::recording());
    QCOMPARE(pill.state(), PillState::recording());
    // The mode arrives in the pill's state as a display name and a symbol name, not as the AppMode
    // itself.
    pill.showModeSwitched(AppMode::rodaz);
    QCOMPARE(pill.state(), PillState::modeSwitched(QStringLiteral("Rodaz"), QStringLiteral("wand.and.stars")));
    pill.showDone(QStringLiteral("Hello there"));
    QCOMPARE(pill.state(), PillState::done(QStringLiteral("Hello there")));
    pill.show(PillState::idle());
    m_clock->advance(FloatingPillController::kFadeOutMs);
    QCOMPARE(pill.state(), PillState::idle());

    int stops = 0;
    pill.onStop = [&stops] { ++stops; };
    pill.stop();
    // Exactly one: the stop() made before a callback was set is not kept and delivered later.
    QCOMPARE(stops, 1);
}

void TestOverlayStubs::modePickerSelectsTheCurrentMode()
{
    ModePickerController picker(nullptr, m_host.get(), m_clock.get());
    // The order matters, since selectedIndex() is a position in this list: command, the third
    // mode, gives 2 below.
    QCOMPARE(picker.modes(), (QList<AppMode>{AppMode::dictation, AppMode::rodaz, AppMode::command}));
    picker.show(); // no shared state yet: nothing
    QVERIFY(!picker.isVisible());

    m_state->setAppMode(AppMode::command);
    picker.setAppState(m_state);
    picker.setPillController(m_pill.get());
    picker.show();
    QVERIFY(picker.isVisible());
    QCOMPARE(picker.selectedIndex(), 2);
    picker.hide();
    QVERIFY(!picker.isVisible());
}

QTEST_MAIN(TestOverlayStubs)
#include "tst_overlaystubs.moc"
