// Start-up in process: the composition root creates the long-lived objects,
// wires them in a fixed order when the main window first shows, sets up the
// hotkeys (again on every shortcut change and when onboarding completes),
// and answers a new launch by bringing the window back.

#include "App/AppDelegate.h"
#include "App/OrvelApp.h"
#include "FakeSoundService.h"
#include "StartedApp.h"
#include "LogCapture.h"
#include "NotingRodazServices.h"
#include "Models/AppState.h"
#include "Models/ModelStore.h"
#include "Models/NotificationCenter.h"
#include "Services/Dictation/HotkeyService.h"
#include "Services/Dictation/RecordingCoordinator.h"
#include "Services/Rodaz/RodazCoordinator.h"
#include "Views/Overlays/FloatingPillController.h"
#include "Views/Overlays/ModePickerController.h"
#include "Views/Onboarding/OnboardingFlowController.h"
#include "Views/Overlays/RodazTaskPlanController.h"
#include "Views/History/HistoryController.h"
#include "Views/Window/WindowNavigation.h"
#include "../ai/ProcessGroups.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtQml/QQmlExtensionPlugin>

// Most tests here build a real OrvelApp inside the test process, drive it through its state,
// callbacks or notifications, and read the outcome from captured log lines, signal spies and
// fakes. The settings file, the shared sound service, the shared hotkey service and the default
// notification centre belong to the whole process, so init() and cleanup() put the first two back
// around each test. Whatever a test wants the app to find at start-up has to be stored before
// startApp(), because the app is created there. Checks made straight after an action expect a
// synchronous effect, while the QTRY ones let the event loop run first.
Q_IMPORT_QML_PLUGIN(OrvelPlugin)

namespace {

// The line without its two flags, so that set-up runs can be counted whatever the flags say.
const QString kSetUpLine = QStringLiteral("[Setup] setupHotkeys called");

// The accessibility flag is asked from the service instead of being fixed, since the permission
// depends on the machine. With the permission, setUpLine(0) ends in "onboarding=0
// accessibility=1".
QString setUpLine(int onboarding)
{
    return QStringLiteral("[Setup] setupHotkeys called: onboarding=%1 accessibility=%2")
        .arg(onboarding)
        .arg(HotkeyService::hasAccessibilityPermission() ? 1 : 0);
}

// Writes to the same user settings that init() deletes, so call it after init() and before
// startApp(). Without it a test runs as a first launch.
void storeOnboardingCompleted()
{
    auto settings = AppState::openUserSettings();
    settings->setValue(QStringLiteral("hasCompletedOnboarding"), true);
}

// The controller of the history page on screen, if any.
HistoryController *shownHistory(QQuickItem *item)
{
    // A hidden item ends the search for its whole branch, so a page that is loaded but not on
    // screen is not found.
    if (!item || !item->isVisible())
        return nullptr;
    // An item without such a property, or with a controller of an unrelated type, yields null
    // here, and the search goes on into its children.
    if (auto *page = item->property("controller").value<HistoryController *>())
        return page;
    for (QQuickItem *child : item->childItems()) {
        if (HistoryController *page = shownHistory(child))
            return page;
    }
    return nullptr;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and for data-driven ones around
// each row, so every row gets a fresh app and fresh settings.
class TestAppWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void createsEveryObject();
    void wiresInOrderWhenTheWindowFirstShows();
    void firstLaunchStartsNoHotkeys();
    void completedOnboardingStartsHotkeys();
    void hotkeyCallbacksPostNotifications();
    void escapeIsTakenOnlyWhileBusy();
    void setupRunsAgainOnChange_data();
    void setupRunsAgainOnChange();
    void onboardingRunAgainSuspendsHotkeysUntilItCompletes();
    void pillStopCancelsTheRodazPipeline();
    void everyWayOutOfRodazStopsTheScript_data();
    void everyWayOutOfRodazStopsTheScript();
    void pillStopCancelsADictationBeingTranscribed();
    void historyPageHandsRecordsToTheRodazCoordinator();
    void newLaunchBringsTheWindowBack();

private:
    void startApp();

    // Declared before the app, so that it is destroyed after it: the shared sound service points
    // at this object while a test runs.
    FakeSoundService m_sounds;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<OrvelApp> m_app;
};

void TestAppWiring::initTestCase()
{
    // The backend has to be chosen before the first Quick window exists. Software rendering lets
    // the tests run without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void TestAppWiring::init()
{
    // Without the file the next app starts as on a first launch, and nothing a previous test
    // stored can leak in.
    QFile::remove(AppState::openUserSettings()->fileName());
    m_sounds.played.clear();
    SoundService::setShared(&m_sounds);
    // Capturing begins before any app is created, so the start-up lines are in the log as well.
    m_log = std::make_unique<LogCapture>();
}

void TestAppWiring::cleanup()
{
    // The app goes first, while the log capture and the fake sounds are still in place for
    // anything it does on its way down. The escape test has already reset it, and resetting an
    // empty pointer does nothing.
    m_app.reset();
    m_log.reset();
    SoundService::setShared(nullptr);
}

void TestAppWiring::startApp()
{
    QString failure;
    // The helper returns null on failure and puts the reason in the string, which becomes the
    // test's message.
    m_app = startedApp(&failure);
    QVERIFY2(m_app, qPrintable(failure));
}

void TestAppWiring::createsEveryObject()
{
    // Built directly and not through startApp(), because the test looks at the state between
    // construction and start().
    m_app = std::make_unique<OrvelApp>();
    QVERIFY(m_app->isReady());
    QVERIFY(m_app->appDelegate());
    QVERIFY(m_app->appState());
    QCOMPARE(m_app->hotkeyService(), HotkeyService::shared());
    QVERIFY(m_app->coordinator());
    QVERIFY(m_app->pill());
    QVERIFY(m_app->rodazCoordinator());
    QVERIFY(m_app->modePickerController());
    QVERIFY(m_app->taskPlanController());
    QVERIFY(m_app->taskPlanController()->taskPlan());
    QVERIFY(m_app->modelContainer()->isOpen());
    // Nothing is wired before the window shows.
    QVERIFY(!m_app->coordinator()->appState());
    QVERIFY(!m_app->rodazCoordinator()->appState());
    QVERIFY(!m_app->pill()->onStop);
    QVERIFY(!m_app->coordinator()->pill());
}

void TestAppWiring::wiresInOrderWhenTheWindowFirstShows()
{
    m_app = std::make_unique<OrvelApp>();
    QStringList order;
    // The inner lambda takes no arguments, so it can be connected to signals of any signature.
    // Names are appended as the signals fire, which makes the list a record of the wiring order.
    auto note = [&order, this](auto *sender, auto signal, const char *name) {
        connect(sender, signal, this, [&order, name] { order.append(QLatin1String(name)); });
    };
    RecordingCoordinator *coordinator = m_app->coordinator();
    RodazCoordinator *rodaz = m_app->rodazCoordinator();
    ModePickerController *picker = m_app->modePickerController();
    note(coordinator, &RecordingCoordinator::appStateChanged, "coordinator.appState");
    note(coordinator, &RecordingCoordinator::modelContainerChanged, "coordinator.modelContainer");
    note(coordinator, &RecordingCoordinator::rodazCoordinatorChanged, "coordinator.rodazCoordinator");
    note(coordinator, &RecordingCoordinator::pillChanged, "coordinator.pill");
    note(coordinator, &RecordingCoordinator::modePickerChanged, "coordinator.modePicker");
    note(rodaz, &RodazCoordinator::appStateChanged, "rodaz.appState");
    note(rodaz, &RodazCoordinator::pillChanged, "rodaz.pill");
    note(rodaz, &RodazCoordinator::taskPlanPanelChanged, "rodaz.taskPlanPanel");
    note(rodaz, &RodazCoordinator::modelContainerChanged, "rodaz.modelContainer");
    note(picker, &ModePickerController::appStateChanged, "picker.appState");
    note(picker, &ModePickerController::pillControllerChanged, "picker.pillController");

    // The spy is attached before start() so that it sees the signal. wait() counts only emissions
    // made after it begins, so the set-up has to finish from the event loop and not inside
    // start().
    QSignalSpy setUp(m_app->appDelegate(), &AppDelegate::windowSetUpFinished);
    m_app->start();
    QVERIFY(setUp.wait());

    const QStringList expected{
        "coordinator.appState",  "coordinator.modelContainer", "coordinator.rodazCoordinator",
        "coordinator.pill",      "coordinator.modePicker",     "rodaz.appState",
        "rodaz.pill",            "rodaz.taskPlanPanel",        "rodaz.modelContainer",
        "picker.appState",       "picker.pillController",
    };
    // Comparing the whole list catches a missing, repeated or swapped step. The checks below then
    // show that each signal came with the right object, which the names alone can't tell.
    QCOMPARE(order, expected);
    QCOMPARE(coordinator->appState(), m_app->appState());
    QCOMPARE(coordinator->modelContainer(), m_app->modelContainer());
    QCOMPARE(coordinator->rodazCoordinator(), rodaz);
    QCOMPARE(coordinator->pill(), m_app->pill());
    QCOMPARE(coordinator->modePicker(), picker);
    QCOMPARE(rodaz->appState(), m_app->appState());
    QCOMPARE(rodaz->pill(), m_app->pill());
    QCOMPARE(rodaz->taskPlanPanel(), m_app->taskPlanController());
    QCOMPARE(rodaz->modelContainer(), m_app->modelContainer());
    QCOMPARE(picker->appState(), m_app->appState());
    QCOMPARE(picker->pillController(), m_app->pill());
    // The callback was empty before the window showed, as createsEveryObject() checks, so it is
    // part of the wiring although it has no change signal to note.
    QVERIFY(m_app->pill()->onStop);
    // The hotkeys were set up after the wiring, once.
    QCOMPARE(m_log->count(kSetUpLine), 1);

    // Hiding and showing the window again wires nothing new.
    m_app->mainWindow()->hide();
    // A second show is where wiring tied to every show would run again. The list has to stay at
    // its 11 entries and the set-up count at 1.
    m_app->mainWindow()->show();
    QCOMPARE(order.size(), expected.size());
    QCOMPARE(m_log->count(kSetUpLine), 1);
}

void TestAppWiring::firstLaunchStartsNoHotkeys()
{
    startApp();

    // value(0) gives an empty string when nothing was played, so silence fails the comparison
    // instead of asserting on an index.
    QCOMPARE(m_sounds.played.value(0), QStringLiteral("tf_launch"));
    const QStringList setup = m_log->matching(QStringLiteral("[Setup] "));
    // Set-up does run on a first launch, with onboarding=0, but it stops short of registering: no
    // "Starting" line and no "isListening" line may follow.
    QCOMPARE(setup.filter(kSetUpLine), QStringList{setUpLine(0)});
    QCOMPARE(setup.filter(QStringLiteral("[Setup] Starting")).size(), 0);
    QCOMPARE(setup.filter(QStringLiteral("[Setup] isListening")).size(), 0);
    // The window: default size and minimum, dark, shown.
    QQuickWindow *window = m_app->mainWindow();
    QVERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(1100, 720));
    QCOMPARE(window->minimumSize(), QSize(860, 600));
    QCOMPARE(window->color(), QColor(9, 9, 11));
}

void TestAppWiring::completedOnboardingStartsHotkeys()
{
    storeOnboardingCompleted();
    startApp();

    // The last entry takes its value from the service, because whether listening succeeds depends
    // on the machine. The lines before it are the default shortcuts, in the order in which they
    // are registered.
    const QStringList expected{
        setUpLine(1),
        QStringLiteral("[Setup] Starting PTT hotkey: keyCode=116 modifiers=1048576 display=\u2318 PageUp"),
        QStringLiteral("[Setup] Starting mode-switch hotkey: keyCode=5 modifiers=1179648 display=\u2318 \u21E7 G"),
        QStringLiteral("[Setup] Starting re-paste hotkey: keyCode=9 modifiers=1179648 display=\u2318 \u21E7 V"),
        QStringLiteral("[Setup] isListening=%1").arg(HotkeyService::shared()->isListening() ? 1 : 0),
    };
    // The expression drops other [Setup] lines and keeps the rest in logged order, so the
    // comparison checks the sequence too.
    QCOMPARE(m_log->matching(QStringLiteral("[Setup] ")).filter(QRegularExpression(
                 QStringLiteral("setupHotkeys|Starting|isListening"))),
             expected);
}

void TestAppWiring::hotkeyCallbacksPostNotifications()
{
    storeOnboardingCompleted();
    startApp();
    HotkeyService *hotkeys = HotkeyService::shared();
    // Attached after start-up, so that only what the callbacks below post is counted.
    QSignalSpy posted(NotificationCenter::defaultCenter(), &NotificationCenter::posted);

    // The callbacks are called directly, so the test needs neither real key presses nor the
    // accessibility permission.
    hotkeys->onHotkeyDown();
    hotkeys->onHotkeyUp();
    hotkeys->onModeSwitch();
    hotkeys->onRePaste();
    hotkeys->onEscape();

    QStringList names;
    for (const auto &arguments : posted) {
        names.append(arguments.at(0).toString());
        // The second argument is the notification's payload, and these five carry none.
        QVERIFY(arguments.at(1).toMap().isEmpty());
    }
    QCOMPARE(names, (QStringList{"hotkeyRecordStart", "hotkeyRecordStop", "modeSwitchTriggered",
                                 "rePasteTriggered", "cancelAllTriggered"}));
}

void TestAppWiring::escapeIsTakenOnlyWhileBusy()
{
    storeOnboardingCompleted();
    startApp();
    // A copy of the callback, not a reference into the service, so it can still be called after
    // the app is gone.
    const auto shouldCancel = HotkeyService::shared()->onEscapeShouldCancel;
    QVERIFY(shouldCancel);
    AppState *state = m_app->appState();

    // Asked on another thread, as the key listener does.
    auto askElsewhere = [&shouldCancel] {
        bool answer = false;
        std::unique_ptr<QThread> thread(QThread::create([&] { answer = shouldCancel(); }));
        thread->start();
        // wait() blocks this thread until the other one has finished, so the answer is complete
        // when it is read. It also means that the callback can't rely on this thread's event loop:
        // a call queued here and waited for would hang.
        thread->wait();
        return answer;
    };
    QVERIFY(!askElsewhere());
    state->setRecordingState(RecordingState::recording);
    QVERIFY(askElsewhere());
    state->setRecordingState(RecordingState::processing);
    QVERIFY(askElsewhere());
    // Recording goes back to idle first, so the next yes can come only from the Rodaz state.
    state->setRecordingState(RecordingState::idle);
    state->setRodazState(RodazExecutionState::awaitingPermission(QStringLiteral("ls"), QString(),
                                                                  ScriptType::shellScript));
    QVERIFY(askElsewhere());
    state->setRodazState(RodazExecutionState::idle());
    QVERIFY(!askElsewhere());

    // Once the state is gone the answer is no.
    m_app.reset();
    // The callback outlives the app state it asks about, so it has to notice that the state is
    // gone before reading it.
    QVERIFY(!shouldCancel());
}

void TestAppWiring::setupRunsAgainOnChange_data()
{
    QTest::addColumn<std::function<void(AppState *)>>("change");
    // The number of set-up runs the change adds to the one made at start-up.
    QTest::addColumn<int>("runs");
    using Combo = KeyboardShortcutCombo;
    // Storing an equal shortcut is no change, so the hotkeys are not registered again.
    QTest::newRow("same push-to-talk shortcut")
        << std::function<void(AppState *)>([](AppState *s) { s->setShortcut(Combo::defaultCombo()); }) << 0;
    QTest::newRow("new push-to-talk key") << std::function<void(AppState *)>([](AppState *s) {
        Combo combo = Combo::defaultCombo();
        combo.keyCode = 121;
        s->setShortcut(combo);
    }) << 1;
    // Key code and modifiers stay the same here. The display text alone makes the shortcut count
    // as different.
    QTest::newRow("only the display keys differ") << std::function<void(AppState *)>([](AppState *s) {
        Combo combo = Combo::defaultCombo();
        combo.displayKeys = QStringList{QStringLiteral("\u2318"), QStringLiteral("Page Up")};
        s->setShortcut(combo);
    }) << 1;
    // This row and the next give one shortcut the other's default, which is a simple way to get a
    // value that differs from the current one.
    QTest::newRow("mode-switch shortcut") << std::function<void(AppState *)>([](AppState *s) {
        s->setModeSwitchShortcut(Combo::rePasteDefault());
    }) << 1;
    QTest::newRow("re-paste shortcut") << std::function<void(AppState *)>([](AppState *s) {
        s->setRePasteShortcut(Combo::modeSwitchDefault());
    }) << 1;
    QTest::newRow("onboarding completed")
        << std::function<void(AppState *)>([](AppState *s) { s->setHasCompletedOnboarding(true); }) << 1;
    // Only the step to completed sets the hotkeys up. Going back to false adds nothing, so the sum
    // is 1 and not 2.
    QTest::newRow("onboarding completed, then undone") << std::function<void(AppState *)>([](AppState *s) {
        s->setHasCompletedOnboarding(true);
        s->setHasCompletedOnboarding(false);
    }) << 1;
    QTest::newRow("another setting")
        << std::function<void(AppState *)>([](AppState *s) { s->setAppMode(AppMode::rodaz); }) << 0;
}

void TestAppWiring::setupRunsAgainOnChange()
{
    QFETCH(std::function<void(AppState *)>, change);
    QFETCH(int, runs);
    startApp();
    QCOMPARE(m_log->count(kSetUpLine), 1);

    change(m_app->appState());

    // Read without waiting, so the set-up has to run inside the setter. For "onboarding completed,
    // then undone" this expects 1 + 1 = 2 lines.
    QCOMPARE(m_log->count(kSetUpLine), 1 + runs);
}

void TestAppWiring::onboardingRunAgainSuspendsHotkeysUntilItCompletes()
{
    // Counts actual registrations. The "setupHotkeys called" line would not do, since it is also
    // logged when nothing gets registered.
    const QString registered = QStringLiteral("[Setup] Starting PTT hotkey");
    storeOnboardingCompleted();
    startApp();
    AppState *state = m_app->appState();
    QCOMPARE(m_log->count(registered), 1);

    // The tray menu's "Show Onboarding".
    state->setOnboardingStep(OnboardingStep::welcome);
    state->setCurrentView(AppView::onboarding);
    // Opening onboarding again suspends the hotkeys even though completion is already stored.
    QCOMPARE(m_log->count(QStringLiteral("[HotkeyService] Suspended")), 1);
    QVERIFY(!m_app->hotkeyService()->isListening());

    // A shortcut taught during the run is stored but not registered yet.
    KeyboardShortcutCombo taught = KeyboardShortcutCombo::defaultCombo();
    taught.keyCode = 121;
    state->setShortcut(taught);
    // Still the one registration from start-up: while onboarding runs, the changed shortcut must
    // not bring the hotkeys back.
    QCOMPARE(m_log->count(registered), 1);

    // The run completes: the shortcuts are registered once, with the new one.
    state->setOnboardingStep(OnboardingStep::systemSetup);
    OnboardingFlowController::complete(*state);
    // One registration from start-up and one from completion. The next check shows that the second
    // uses key code 121, and so that the shortcut stored during the run was picked up.
    QCOMPARE(m_log->count(registered), 2);
    QCOMPARE(m_log->count(QStringLiteral("[Setup] Starting PTT hotkey: keyCode=121")), 1);
    QCOMPARE(m_log->count(QStringLiteral("[HotkeyService] Suspended")), 1);
}

void TestAppWiring::pillStopCancelsTheRodazPipeline()
{
    startApp();
    AppState *state = m_app->appState();
    FloatingPillController *pill = m_app->pill();
    // The states are set by hand, so no script runs. The test covers just the path from the pill's
    // stop button to the Rodaz coordinator.
    state->setRodazState(RodazExecutionState::executing(2));
    pill->show(FloatingPillController::PillState::processing());
    m_app->taskPlanController()->show(QStringLiteral("open the calculator"));

    pill->stop();

    // The log line and the idle state are due as soon as stop() returns. Only the pill and the
    // panel get time.
    QCOMPARE(m_log->count(QStringLiteral("[Rodaz] Pipeline cancelled by user")), 1);
    QVERIFY(state->rodazState().isIdle());
    // Both fade out first.
    QTRY_COMPARE(pill->state(), FloatingPillController::PillState::idle());
    QTRY_VERIFY(!m_app->taskPlanController()->taskPlan()->isVisible());
}

void TestAppWiring::everyWayOutOfRodazStopsTheScript_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("mode picker row") << "picker";
    QTest::newRow("mode shortcut and the picker's keys") << "shortcut";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("pill stop button") << "stop";
    QTest::newRow("window's mode pill") << "windowPill";
}

// A slow script of an automatic run: whichever way the user leaves Rodaz,
// its process group is stopped before its later effect, and nothing is
// stored, played or spoken as a success.
void TestAppWiring::everyWayOutOfRodazStopsTheScript()
{
    QFETCH(QString, way);
    storeOnboardingCompleted();
    startApp();
    AppState *state = m_app->appState();
    // Rodaz mode with automatic execution lets the script start without a permission question,
    // which would otherwise hold the run.
    state->setAppMode(AppMode::rodaz);
    state->setScriptExecutionTrust(ScriptExecutionTrust::autoExecute);

    QTemporaryDir files;
    const QString pidFile = files.filePath(QStringLiteral("pid"));
    const QString effect = files.filePath(QStringLiteral("effect"));
    // The shell writes its own process id, then sleeps far longer than the test waits, then leaves
    // the effect file. Using that id as a group number below relies on the script being started as
    // the leader of its own process group.
    const QString script = QStringLiteral("echo $$ > '%1'; sleep 30; touch '%2'").arg(pidFile, effect);
    struct Client : LLMService {
        QString script;
        void generateScript(const ScriptRequest &, QObject *context, Completion done) override
        {
            // Answers from the event loop and not inside the call, as a network client would. With
            // the context object gone, the answer is dropped.
            QTimer::singleShot(0, context, [done, answer = script] {
                done(ScriptResponse{ScriptType::shellScript, answer, QStringLiteral("Waits, then leaves a file.")});
            });
        }
    };
    QStringList after;
    RodazCoordinator::Services services;
    services.scriptClient = [script](LLMProvider, AppState *) {
        auto client = std::make_unique<Client>();
        client->script = script;
        return client;
    };
    // Notes that verification was asked for and never calls back. The cue and speech services
    // below write to the same list, so one check covers all three.
    services.verify = [&after](const QString &, const QString &, const QString &, const QString &, QObject *,
                               RodazAutoFixService::VerifyDone) { after.append(QStringLiteral("verify")); };
    services.osContext = [] { return QStringLiteral("--- OS Context ---"); };
    services.playCue = [&after](SoundService::Cue cue) { after.append(SoundService::rawValue(cue)); };
    services.speak = [&after](const QString &phrase) { after.append(phrase); };
    RodazCoordinator *rodaz = m_app->rodazCoordinator();
    // The fakes have to be in place before the transcript is handed over, since that starts the
    // run.
    rodaz->setServices(services);

    rodaz->handleTranscript(QStringLiteral("wait and leave a file"));
    // The redirection creates the file before echo fills it, so waiting for mere existence could
    // read an empty file.
    QTRY_VERIFY(QFileInfo(pidFile).size() > 0);
    QFile pidText(pidFile);
    QVERIFY(pidText.open(QIODevice::ReadOnly));
    const int group = pidText.readAll().trimmed().toInt();
    // Unreadable text gives 0 from toInt(). It is refused here, before the number is used as a
    // process group to kill.
    QVERIFY(group > 0);
    // Kills the group on every way out of the function, so a failed check doesn't leave the sleep
    // running.
    auto leftovers = qScopeGuard([group] { killGroup(group); });
    QCOMPARE(state->rodazState().kind, RodazExecutionState::Kind::executing);

    ModePickerController *picker = m_app->modePickerController();
    if (way == QLatin1String("picker")) {
        picker->show();
        picker->choose(0);
    } else if (way == QLatin1String("shortcut")) {
        // The same notification that the mode-switch hotkey posts, so the route is covered without
        // a key press.
        NotificationCenter::defaultCenter()->post(QString::fromLatin1(Notifications::modeSwitchTriggered));
        QTRY_VERIFY(picker->isVisible());
        // Down moves the selection off the current row before Return takes it. Return alone would
        // not show a change of mode.
        QVERIFY(picker->handleKey(Qt::Key_Down));
        QVERIFY(picker->handleKey(Qt::Key_Return));
    } else if (way == QLatin1String("escape")) {
        NotificationCenter::defaultCenter()->post(QString::fromLatin1(Notifications::cancelAllTriggered));
    } else if (way == QLatin1String("stop")) {
        m_app->pill()->stop();
    } else {
        auto *navigation = m_app->mainWindow()->findChild<WindowNavigation *>();
        QVERIFY(navigation);
        navigation->chooseMode(QStringLiteral("command"));
    }

    // Processes take a moment to die, hence the wait. Its default limit of five seconds is well
    // below the script's 30, so a group that merely ran to its end would not pass.
    QTRY_VERIFY(livingMembersOfGroup(group).isEmpty());
    QVERIFY(!rodaz->isRunning());
    QVERIFY(state->rodazState().isIdle());
    QVERIFY(!state->isBusy());
    QVERIFY(!QFileInfo::exists(effect));
    // On failure the message lists what was verified, played or spoken, joined by commas.
    QVERIFY2(after.isEmpty(), qPrintable(after.join(u',')));
    QVERIFY(m_app->modelContainer()->rodazLogs().isEmpty());
    QTRY_VERIFY(!m_app->taskPlanController()->taskPlan()->isVisible());
}

void TestAppWiring::pillStopCancelsADictationBeingTranscribed()
{
    startApp();
    AppState *state = m_app->appState();
    FloatingPillController *pill = m_app->pill();
    // As in the Rodaz stop test, the state is set by hand. With recording processing and Rodaz
    // idle, the same stop() has to reach the recording coordinator instead.
    state->setRecordingState(RecordingState::processing);
    state->setLiveTranscript(QStringLiteral("half a sentence"));
    pill->show(FloatingPillController::PillState::processing());
    QVERIFY(pill->showsStopButton());

    pill->stop();

    // The stop button takes the same cancelling path as Escape, which is why the log line names
    // that key.
    QCOMPARE(m_log->count(QStringLiteral("[RecordingCoordinator] cancelAll (Esc)")), 1);
    QCOMPARE(state->recordingState(), RecordingState::idle);
    QVERIFY(state->liveTranscript().isEmpty());
    QTRY_COMPARE(pill->state(), FloatingPillController::PillState::idle());
}

void TestAppWiring::historyPageHandsRecordsToTheRodazCoordinator()
{
    storeOnboardingCompleted();
    startApp();
    NotingRodazServices noted;
    RodazCoordinator *rodaz = m_app->rodazCoordinator();
    // Replaced before the page is used, so that rerun and report reach the noting fakes and not
    // real services.
    rodaz->setServices(noted.services());
    RodazLog log = RodazLog::make(QStringLiteral("open mail"), QStringLiteral("shellScript"),
                                  QStringLiteral("xdg-open mailto:"), true, std::nullopt, std::nullopt, std::nullopt,
                                  QStringLiteral("model"), false);
    QVERIFY(m_app->modelContainer()->insert(log));

    AppState *state = m_app->appState();
    // The tab is chosen before the view, so settings opens straight on the page that holds the
    // history.
    state->setSettingsTab(SettingsTab::transcripts);
    state->setCurrentView(AppView::settings);
    QQuickWindow *window = m_app->mainWindow();
    HistoryController *page = nullptr;
    // The page loads asynchronously, so the search is repeated until it finds a controller. The
    // assignment inside the check keeps the one found, and the extra parentheses let it pass
    // through the macro.
    QTRY_VERIFY((page = shownHistory(window->contentItem())));
    QCOMPARE(page->coordinator(), rodaz);
    QCOMPARE(page->store(), m_app->modelContainer());
    QCOMPARE(page->window(), window);

    // The page is given just the record's id as text. It has to find the stored record itself to
    // ask for a script with "open mail".
    page->rerun(log.id.toString());
    QTRY_COMPARE(noted.asked, QStringList{QStringLiteral("script open mail")});

    // The report's screenshot leaves Orvel's window where it is.
    std::optional<bool> shownWhileCapturing;
    // Stands in for the real screen capture and notes whether the window was visible at that very
    // moment, which a check afterwards could not tell.
    page->captureScreen = [&] {
        shownWhileCapturing = window->isVisible();
        return std::optional<QByteArray>(QByteArrayLiteral("png"));
    };
    page->reportNotWorking(log.id.toString());
    QTRY_COMPARE(noted.asked.size(), 2);
    QCOMPARE(noted.asked.at(1), QStringLiteral("fix open mail"));
    // The fix request has to carry the script stored in the record, so that the repair starts from
    // what failed.
    QCOMPARE(noted.failedScripts.constLast().constLast(), QStringLiteral("xdg-open mailto:"));
    // An empty optional means that no capture took place, and that fails here as well.
    QVERIFY(shownWhileCapturing.value_or(false));
    QVERIFY(window->isVisible());
    // Ends the run that the report started while the noting services, which are local to this
    // test, still exist.
    rodaz->cancelPipeline();
}

void TestAppWiring::newLaunchBringsTheWindowBack()
{
    startApp();
    QQuickWindow *window = m_app->mainWindow();
    // Drops the launch sound, so that the list holds just what closing and reopening play.
    m_sounds.played.clear();

    // Visible: nothing to do.
    m_app->reopen();
    QVERIFY(m_sounds.played.isEmpty());

    // close() returns false because the window refuses the close event. It hides itself a little
    // later instead, and the app lives on.
    QVERIFY(!window->close());
    QTRY_VERIFY(!window->isVisible());
    m_app->reopen();
    QVERIFY(window->isVisible());
    // Visible is not enough: a window left transparent after hiding would be shown but not seen.
    QCOMPARE(window->opacity(), 1.0);
    // The exact list also shows that closing and reopening played one sound each, in that order.
    QCOMPARE(m_sounds.played, (QStringList{QStringLiteral("tf_minimize"), QStringLiteral("tf_restore")}));
}

// The generated main creates the application object before any test runs. The moc include after it
// is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAppWiring)
#include "tst_appwiring.moc"
