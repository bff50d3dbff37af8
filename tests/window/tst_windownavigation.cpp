// The main window's navigation: the lit tab, the tab bar, the arrow keys and
// the top bar's controls, all writing AppState's view, settings tab and mode.

#include "../rodaz/RodazFakes.h"
#include "StateFixture.h"
#include "Views/Window/WindowNavigation.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Turns the enum back into the word the data tables use. The switch has no default, so a compiler
// can warn when a new view is left out; a value that matches no case gives an empty string, which
// equals no row's expected view.
QString viewName(AppView view)
{
    switch (view) {
    case AppView::onboarding: return QStringLiteral("onboarding");
    case AppView::recorder: return QStringLiteral("recorder");
    case AppView::settings: return QStringLiteral("settings");
    }
    return {};
}

// The reverse of viewName() for known words, but lenient: any word other than "onboarding" or
// "settings" becomes the record screen, so a misspelt view in a row does not fail here.
AppView viewFrom(const QString &name)
{
    if (name == QLatin1String("onboarding"))
        return AppView::onboarding;
    return name == QLatin1String("settings") ? AppView::settings : AppView::recorder;
}

} // namespace

// Most tests put AppState into a starting screen with setScreen(), call one WindowNavigation
// method and read the result back from AppState. The coordinator test builds its own rig and
// navigation instead and leaves m_state and m_nav alone.
class TestWindowNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot before every test function and again before every data row, so no
    // row sees the mode, toast or Rodaz state left by another.
    void init();

    void activeTabFollowsTheScreen_data();
    void activeTabFollowsTheScreen();
    void activeTabIsAnnouncedOnlyOnChange();

    void arrowKeys_data();
    void arrowKeys();
    void helpReplacesTheRailPanel();

    void choosingATab_data();
    void choosingATab();
    void settingsTabIsWrittenBeforeTheView();

    void homeButtonReturnsToDictationWithoutTouchingRodaz();
    void leavingRodazCancelsARunUnderWay_data();
    void leavingRodazCancelsARunUnderWay();
    void leavingRodazStopsTheCoordinatorsScript();
    void modePillOnlyOnTheRecordScreen();
    void engineTagOpensTheModelPanel();
    void choosingALanguageStoresItAndToasts();

private:
    void setScreen(const QString &view, const QString &tab, const QString &mode);

    // Members are destroyed in reverse order, so m_nav goes before the fixture that supplied its
    // state. Keep m_nav declared after m_fixture.
    std::unique_ptr<StateFixture> m_fixture;
    // A plain pointer to what m_fixture->make() returned; it is replaced on each init(), so do not
    // keep a copy across tests.
    AppState *m_state = nullptr;
    std::unique_ptr<WindowNavigation> m_nav;
};

void TestWindowNavigation::init()
{
    // The old navigation has to go first, because the next line destroys the fixture its AppState
    // came from.
    m_nav.reset();
    m_fixture = std::make_unique<StateFixture>();
    m_state = m_fixture->make();
    // Onboarding counts as done by default, since until then navigateByKey() declines keys and the
    // mode pill stays hidden. Tests of that stage switch the flag back off themselves.
    m_state->setHasCompletedOnboarding(true);
    m_nav = std::make_unique<WindowNavigation>();
    m_nav->setAppState(m_state);
}

// Writes the three values straight into AppState, so none of the navigation's own rules apply,
// such as resetting the mode or cancelling a run. The navigation is already attached and can emit
// signals here, so a spy meant for a later step is created after this call.
void TestWindowNavigation::setScreen(const QString &view, const QString &tab, const QString &mode)
{
    // The parsed value is dereferenced unchecked, so the tab must be an exact raw name, such as
    // "Custom Shortcuts" with its space. The same holds for the mode below.
    m_state->setSettingsTab(*fromRawValue<SettingsTab>(tab));
    m_state->setCurrentView(viewFrom(view));
    m_state->setAppMode(*fromRawValue<AppMode>(mode));
}

void TestWindowNavigation::activeTabFollowsTheScreen_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("lit");

    // The stored settings tab is Help, yet Home is lit: the tab counts only while the settings
    // view is showing.
    QTest::newRow("record screen") << "recorder" << "Help" << "Home";
    QTest::newRow("onboarding") << "onboarding" << "Transcripts" << "Home";
    // Transcripts and Help are settings tabs with a bottom tab of their own; the five panels after
    // them all light Settings.
    QTest::newRow("history") << "settings" << "Transcripts" << "History";
    QTest::newRow("help") << "settings" << "Help" << "Help";
    QTest::newRow("model") << "settings" << "Model" << "Settings";
    QTest::newRow("rodaz") << "settings" << "Rodaz" << "Settings";
    QTest::newRow("language") << "settings" << "Language" << "Settings";
    QTest::newRow("shortcuts") << "settings" << "Custom Shortcuts" << "Settings";
    QTest::newRow("about") << "settings" << "About" << "Settings";
}

void TestWindowNavigation::activeTabFollowsTheScreen()
{
    QFETCH(QString, view);
    QFETCH(QString, tab);
    QFETCH(QString, lit);
    setScreen(view, tab, QStringLiteral("dictation"));
    QCOMPARE(m_nav->activeTabName(), lit);
}

void TestWindowNavigation::activeTabIsAnnouncedOnlyOnChange()
{
    setScreen(QStringLiteral("settings"), QStringLiteral("Model"), QStringLiteral("dictation"));
    QSignalSpy lit(m_nav.get(), &WindowNavigation::activeTabChanged);
    // Model to Language changes the panel but both map to Settings, so the count stays 0. Help
    // then maps to a different bottom tab and brings it to 1.
    m_state->setSettingsTab(SettingsTab::language); // still Settings
    QCOMPARE(lit.count(), 0);
    m_state->setSettingsTab(SettingsTab::help);
    QCOMPARE(lit.count(), 1);
    QCOMPARE(m_nav->activeTabName(), QStringLiteral("Help"));
}

// The first four columns set the start, direction is -1 for up and 1 for down, and the rest are
// the expected return value and state. Together the rows fix the order Home, History, Settings,
// Help, with no wrapping at either end.
void TestWindowNavigation::arrowKeys_data()
{
    QTest::addColumn<bool>("onboarded");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("newView");
    QTest::addColumn<QString>("newTab");
    QTest::addColumn<QString>("newMode");

    // The key is taken although there is nowhere to go, and Rodaz mode survives because Home is
    // not entered anew. Choosing the Home tab in the same place does reset the mode.
    QTest::newRow("up on home stays, mode kept")
        << true << "recorder" << "Model" << "rodaz" << -1 << true << "recorder" << "Model" << "rodaz";
    QTest::newRow("down on home opens history")
        << true << "recorder" << "Model" << "rodaz" << 1 << true << "settings" << "Transcripts" << "rodaz";
    // Arriving at Home by key sets dictation, but the settings tab stays on Transcripts because
    // only the view has to change.
    QTest::newRow("up from history to home sets dictation")
        << true << "settings" << "Transcripts" << "command" << -1 << true << "recorder" << "Transcripts"
        << "dictation";
    QTest::newRow("down from history opens the model panel")
        << true << "settings" << "Transcripts" << "dictation" << 1 << true << "settings" << "Model" << "dictation";
    QTest::newRow("down on help stays")
        << true << "settings" << "Help" << "dictation" << 1 << true << "settings" << "Help" << "dictation";
    QTest::newRow("up from help opens the model panel")
        << true << "settings" << "Help" << "dictation" << -1 << true << "settings" << "Model" << "dictation";
    // Every rail panel counts as the one Settings stop, so up from Language goes to History and
    // not to a neighbouring panel.
    QTest::newRow("up from language goes to history")
        << true << "settings" << "Language" << "dictation" << -1 << true << "settings" << "Transcripts"
        << "dictation";
    QTest::newRow("down from language goes to help")
        << true << "settings" << "Language" << "dictation" << 1 << true << "settings" << "Help" << "dictation";
    QTest::newRow("down from about goes to help")
        << true << "settings" << "About" << "rodaz" << 1 << true << "settings" << "Help" << "rodaz";
    QTest::newRow("no direction")
        << true << "settings" << "Rodaz" << "dictation" << 0 << true << "settings" << "Rodaz" << "dictation";
    // The completed flag is true and only the view is onboarding, so the key is swallowed. In the
    // next rows the flag itself is false and the call returns false, leaving the key to others.
    QTest::newRow("onboarding shown again: taken, nothing moves")
        << true << "onboarding" << "Model" << "rodaz" << 1 << true << "onboarding" << "Model" << "rodaz";
    QTest::newRow("before onboarding completes the key passes on")
        << false << "recorder" << "Model" << "rodaz" << 1 << false << "recorder" << "Model" << "rodaz";
    QTest::newRow("before onboarding completes, up passes on too")
        << false << "settings" << "Help" << "command" << -1 << false << "settings" << "Help" << "command";
}

void TestWindowNavigation::arrowKeys()
{
    QFETCH(bool, onboarded);
    QFETCH(QString, view);
    QFETCH(QString, tab);
    QFETCH(QString, mode);
    QFETCH(int, direction);
    QFETCH(bool, handled);
    QFETCH(QString, newView);
    QFETCH(QString, newTab);
    QFETCH(QString, newMode);

    m_state->setHasCompletedOnboarding(onboarded);
    setScreen(view, tab, mode);

    // The call under test sits inside the comparison; the checks below read the state it left
    // behind.
    QCOMPARE(m_nav->navigateByKey(direction), handled);
    QCOMPARE(viewName(m_state->currentView()), newView);
    QCOMPARE(rawValue(m_state->settingsTab()), newTab);
    QCOMPARE(rawValue(m_state->appMode()), newMode);
}

void TestWindowNavigation::helpReplacesTheRailPanel()
{
    setScreen(QStringLiteral("settings"), QStringLiteral("Language"), QStringLiteral("dictation"));
    QVERIFY(m_nav->navigateByKey(1));
    QCOMPARE(m_state->settingsTab(), SettingsTab::help);
    // Help took the place of Language in the single settingsTab value, so nothing remembers
    // Language and going up lands on Model.
    QVERIFY(m_nav->navigateByKey(-1));
    QCOMPARE(m_state->currentView(), AppView::settings);
    QCOMPARE(m_state->settingsTab(), SettingsTab::model);
}

void TestWindowNavigation::choosingATab_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("newView");
    QTest::addColumn<QString>("newTab");
    QTest::addColumn<QString>("newMode");

    // Choosing Home while already there still puts the mode back to dictation, here from Rodaz.
    QTest::newRow("home again returns to dictation")
        << "recorder" << "Model" << "rodaz" << "Home" << "recorder" << "Model" << "dictation";
    QTest::newRow("settings keeps the rail panel")
        << "settings" << "Language" << "rodaz" << "Settings" << "settings" << "Language" << "rodaz";
    QTest::newRow("settings from the record screen keeps the last panel")
        << "recorder" << "Custom Shortcuts" << "dictation" << "Settings" << "settings" << "Custom Shortcuts"
        << "dictation";
    // History is itself stored as the settings tab Transcripts, so keeping the tab would leave
    // History on screen; Model replaces it. Help needs the same treatment in the next row.
    QTest::newRow("settings from history opens model")
        << "settings" << "Transcripts" << "dictation" << "Settings" << "settings" << "Model" << "dictation";
    QTest::newRow("settings from help opens model")
        << "settings" << "Help" << "dictation" << "Settings" << "settings" << "Model" << "dictation";
    QTest::newRow("history from the model panel")
        << "settings" << "Model" << "command" << "History" << "settings" << "Transcripts" << "command";
    QTest::newRow("help from the record screen")
        << "recorder" << "Model" << "command" << "Help" << "settings" << "Help" << "command";
    // A name outside the four tabs must leave view, tab and mode untouched.
    QTest::newRow("an unknown tab does nothing")
        << "recorder" << "Model" << "command" << "Account" << "recorder" << "Model" << "command";
}

void TestWindowNavigation::choosingATab()
{
    QFETCH(QString, view);
    QFETCH(QString, tab);
    QFETCH(QString, mode);
    QFETCH(QString, chosen);
    QFETCH(QString, newView);
    QFETCH(QString, newTab);
    QFETCH(QString, newMode);

    setScreen(view, tab, mode);
    m_nav->navigateToTab(chosen);
    QCOMPARE(viewName(m_state->currentView()), newView);
    QCOMPARE(rawValue(m_state->settingsTab()), newTab);
    QCOMPARE(rawValue(m_state->appMode()), newMode);
}

// Anyone reacting to the view change must already find the right tab, or the wrong panel would
// show for a moment. The lambda records the tab at the instant each change is signalled.
void TestWindowNavigation::settingsTabIsWrittenBeforeTheView()
{
    setScreen(QStringLiteral("recorder"), QStringLiteral("Transcripts"), QStringLiteral("dictation"));
    QList<SettingsTab> tabWhenShown;
    connect(m_state, &AppState::currentViewChanged, this,
            [&] { tabWhenShown.append(m_state->settingsTab()); });

    // From Transcripts, Help records help and Home leaves it there; down writes transcripts,
    // goHome() leaves that, and the last call writes model. Writing the view first would make the
    // first entry transcripts.
    m_nav->navigateToTab(QStringLiteral("Help"));
    m_nav->navigateToTab(QStringLiteral("Home"));
    m_nav->navigateByKey(1);
    m_nav->goHome();
    m_nav->openModelSettings();

    QCOMPARE(tabWhenShown, (QList<SettingsTab>{SettingsTab::help, SettingsTab::help, SettingsTab::transcripts,
                                               SettingsTab::transcripts, SettingsTab::model}));
}

// goHome() changes view and mode only: a script being generated goes on, and the canceller is not
// called, unlike when chooseMode() leaves Rodaz.
void TestWindowNavigation::homeButtonReturnsToDictationWithoutTouchingRodaz()
{
    setScreen(QStringLiteral("settings"), QStringLiteral("Rodaz"), QStringLiteral("rodaz"));
    m_state->setRodazState(RodazExecutionState::generatingScript());
    int cancels = 0;
    m_nav->setRodazCanceller([&] { ++cancels; });

    m_nav->goHome();
    QCOMPARE(m_state->currentView(), AppView::recorder);
    QCOMPARE(m_state->appMode(), AppMode::dictation);
    QCOMPARE(m_state->rodazState().kind, RodazExecutionState::Kind::generatingScript);
    QCOMPARE(cancels, 0);

    // Already home in dictation: the mode is still assigned (and stored).
    m_fixture->settings->remove(QStringLiteral("appMode"));
    m_nav->goHome();
    // The key was removed just before the second goHome(), so a value here proves that the call
    // stored the mode again even though it had not changed.
    QCOMPARE(m_fixture->settings->value(QStringLiteral("appMode")).toString(), QStringLiteral("dictation"));
}

void TestWindowNavigation::leavingRodazCancelsARunUnderWay_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("cancels");

    // A cancel needs all three conditions: starting in Rodaz, going to another mode, and a run
    // under way. Each of the last three rows breaks exactly one of them and expects 0.
    QTest::newRow("rodaz to dictation while running") << "rodaz" << "dictation" << true << 1;
    QTest::newRow("rodaz to llm while running") << "rodaz" << "command" << true << 1;
    QTest::newRow("rodaz to dictation while idle") << "rodaz" << "dictation" << false << 0;
    QTest::newRow("rodaz to rodaz while running") << "rodaz" << "rodaz" << true << 0;
    QTest::newRow("dictation to llm while running") << "dictation" << "command" << true << 0;
}

void TestWindowNavigation::leavingRodazCancelsARunUnderWay()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, running);
    QFETCH(int, cancels);

    setScreen(QStringLiteral("settings"), QStringLiteral("Model"), from);
    const RodazExecutionState before = running ? RodazExecutionState::executing(1) : RodazExecutionState::idle();
    m_state->setRodazState(before);
    int cancelled = 0;
    // Plays the coordinator's part by counting the call and returning the state to idle, so the
    // last check can tell a cancelled run from an untouched one.
    m_nav->setRodazCanceller([&] {
        ++cancelled;
        m_state->setRodazState(RodazExecutionState::idle());
    });

    m_nav->chooseMode(to);
    QCOMPARE(cancelled, cancels);
    QCOMPARE(rawValue(m_state->appMode()), to);
    // The start was the settings view, so this also shows that choosing a mode brings up the
    // record screen, even when the mode stays the same.
    QCOMPARE(m_state->currentView(), AppView::recorder);
    // Without a cancel the state must keep its kind: dictation to command with a run under way
    // still reads executing.
    QCOMPARE(m_state->rodazState().kind, cancels ? RodazExecutionState::Kind::idle : before.kind);
}

void TestWindowNavigation::leavingRodazStopsTheCoordinatorsScript()
{
    // A real run: the script is executing when the pill leaves Rodaz mode.
    RodazRig rig;
    rig.state->setHasCompletedOnboarding(true);
    rig.state->setAppMode(AppMode::rodaz);
    rig.state->setScriptExecutionTrust(ScriptExecutionTrust::autoExecute);
    rig.scripts = {"s:sleep 100"};
    // This run does not end by itself; the test ends it later through rig.hanging, which leaves
    // time to change mode in between.
    rig.runs = {"hang"};
    rig.coordinator.handleTranscript(QStringLiteral("wait"));
    rig.settle();
    // Makes sure the script really is running, otherwise the cancel below would prove nothing.
    QCOMPARE(rig.stateText(), QStringLiteral("executing:1"));

    // A separate navigation bound to the rig's state, since m_nav belongs to another AppState. It
    // is declared after the rig and so is destroyed first.
    WindowNavigation nav;
    nav.setAppState(rig.state);
    nav.setRodazCoordinator(&rig.coordinator);
    nav.chooseMode(QStringLiteral("dictation"));
    rig.settle();
    QVERIFY(rig.hanging->isCanceled());
    QCOMPARE(rig.state->appMode(), AppMode::dictation);

    // The script's late end changes nothing: no verification, no cue.
    rig.hanging->addResult(ScriptExecutionResult{QStringLiteral("late"), std::nullopt});
    rig.hanging->finish();
    rig.settle();
    // The checks wait until both settle() and advance() have run, so that follow-up work started
    // by the late result has had its chance to appear.
    rig.advance(10000);
    QCOMPARE(rig.stateText(), QStringLiteral("idle"));
    QVERIFY(!rig.calls.contains(QStringLiteral("verify")));
    QVERIFY(rig.cues.isEmpty() && rig.spoken.isEmpty());
}

void TestWindowNavigation::modePillOnlyOnTheRecordScreen()
{
    QSignalSpy changed(m_nav.get(), &WindowNavigation::screenChanged);
    setScreen(QStringLiteral("settings"), QStringLiteral("Model"), QStringLiteral("dictation"));
    QVERIFY(!m_nav->showsModePill());
    QVERIFY(!m_nav->showsOnboarding());
    m_nav->navigateToTab(QStringLiteral("Home"));
    QVERIFY(m_nav->showsModePill());
    // Only asks for at least one signal, because a single move can write several values and the
    // exact number is not part of the contract.
    QVERIFY(changed.count() > 0);

    // The view is still the record screen, so the flag alone is enough to hide the pill and show
    // onboarding. Further down the flag is true again and the onboarding view alone is enough.
    m_state->setHasCompletedOnboarding(false);
    QVERIFY(!m_nav->showsModePill());
    QVERIFY(m_nav->showsOnboarding());
    m_state->setHasCompletedOnboarding(true);
    m_state->setCurrentView(AppView::onboarding);
    QVERIFY(m_nav->showsOnboarding());
}

void TestWindowNavigation::engineTagOpensTheModelPanel()
{
    setScreen(QStringLiteral("recorder"), QStringLiteral("Language"), QStringLiteral("rodaz"));
    m_nav->openModelSettings();
    QCOMPARE(m_state->currentView(), AppView::settings);
    QCOMPARE(m_state->settingsTab(), SettingsTab::model);
    QCOMPARE(m_state->appMode(), AppMode::rodaz);

    // The spies start after the first call, so they see only the repeat, which must emit nothing
    // when the panel is already open.
    QSignalSpy view(m_state, &AppState::currentViewChanged);
    QSignalSpy tab(m_state, &AppState::settingsTabChanged);
    m_nav->openModelSettings();
    QCOMPARE(view.count(), 0);
    QCOMPARE(tab.count(), 0);
}

void TestWindowNavigation::choosingALanguageStoresItAndToasts()
{
    m_nav->chooseLanguage(QStringLiteral("french"));
    QCOMPARE(m_state->language(), TranscriptionLanguage::french);
    QCOMPARE(m_state->toastMessage(), std::optional<QString>(flag(TranscriptionLanguage::french) + " French"));
    QCOMPARE(m_state->toastIcon(), QStringLiteral("globe"));

    // The same language again still confirms it.
    m_state->clearToast();
    // The language does not change this time, so the toast, cleared just before, is the only sign
    // that the choice was accepted.
    m_nav->chooseLanguage(QStringLiteral("french"));
    QVERIFY(m_state->toastMessage().has_value());

    m_state->clearToast();
    // An unknown name keeps the earlier French and shows no toast; the clear above keeps an old
    // message from hiding a wrong one.
    m_nav->chooseLanguage(QStringLiteral("klingon"));
    QCOMPARE(m_state->language(), TranscriptionLanguage::french);
    QVERIFY(!m_state->toastMessage().has_value());
}

// The test class has Q_OBJECT inside a .cpp file, so the moc output must be included after it, or
// its meta-object code would be missing at link time.
QTEST_MAIN(TestWindowNavigation)
#include "tst_windownavigation.moc"
