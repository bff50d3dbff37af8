// The tray menu: its entries in order, what each one changes in AppState,
// how it brings the main window back, the issue page and "Exit".

#include "StateFixture.h"
#include "App/MenuBarContent.h"
#include "FakeSoundService.h"
#include "Models/AppState.h"
#include "Models/TranscriptionLanguage.h"
#include "UrlRecorder.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Separators become "-", so comparing one list checks both the order of the entries and how they
// are grouped.
QStringList entryTitles(const QMenu *menu)
{
    QStringList titles;
    for (const QAction *action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// Matches the whole text, so "Rodaz" does not find "Rodaz Settings". The search stays on one
// level, and a title that no entry has gives nullptr.
QAction *entry(const QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// Returns a list rather than one title, so comparing it with a single name also proves that no
// other entry is checked.
QStringList checkedEntries(const QMenu *menu)
{
    QStringList checked;
    for (const QAction *action : menu->actions()) {
        if (action->isChecked())
            checked.append(action->text());
    }
    return checked;
}

} // namespace

class TestMenuBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void entriesInOrder();
    void navigationEntries_data();
    void navigationEntries();
    void showOnboardingKeepsCompletion();
    void modeEntries();
    void languageEntries();
    void showingTheWindow_data();
    void showingTheWindow();
    void reportAnIssueOpensThePage();
    void issuePageAddress_data();
    void issuePageAddress();
    void exitEndsTheEventLoop();

private:
    QMenu *submenu(const QString &title) const { return entry(m_content->menu(), title)->menu(); }
    // Activates the action directly, so neither the tray nor an open menu is needed.
    void trigger(const QString &title) { entry(m_content->menu(), title)->trigger(); }

    std::unique_ptr<StateFixture> m_fixture;
    AppState *m_state = nullptr; // m_fixture's
    std::unique_ptr<QWindow> m_window;
    std::unique_ptr<MenuBarContent> m_content;
    // Outlives the single tests, unlike the pointers above, so init() has to empty it.
    FakeSoundService m_sounds;
};

// Runs before each test and each data row, so every one starts with fresh state and a window that
// has not been shown yet.
void TestMenuBar::init()
{
    m_fixture = std::make_unique<StateFixture>();
    m_state = m_fixture->make();
    m_window = std::make_unique<QWindow>();
    m_content = std::make_unique<MenuBarContent>(m_state);
    m_content->setMainWindow(m_window.get());
    m_sounds.played.clear();
    SoundService::setShared(&m_sounds);
}

// Qt Test calls this after a failed test too. The menu content goes first because it was given raw
// pointers to the window and the state.
void TestMenuBar::cleanup()
{
    SoundService::setShared(nullptr);
    m_content.reset();
    m_window.reset();
    m_fixture.reset();
}

void TestMenuBar::entriesInOrder()
{
    // Five separators split the ten titled entries into six groups.
    const QStringList expected{
        "Open Orvel",     "-",
        "Mode",           "Language",
        "-",              "Choose Model",
        "Rodaz Settings", "View Transcripts",
        "Custom Shortcuts", "-",
        "Show Onboarding", "-",
        "Report an Issue", "-",
        "Exit",
    };
    QCOMPARE(entryTitles(m_content->menu()), expected);
    QCOMPARE(m_content->exitAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QVERIFY(m_content->trayIcon());
    // A tray icon object can exist without a picture, so the pointer check alone would not be
    // enough.
    QVERIFY(!m_content->trayIcon()->icon().isNull());
}

void TestMenuBar::navigationEntries_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<AppView>("view");
    QTest::addColumn<SettingsTab>("tab");
    // The starting tab differs from every expected one except "Choose Model",
    // which must still show the window.
    QTest::newRow("Choose Model") << "Choose Model" << AppView::settings << SettingsTab::model;
    QTest::newRow("Rodaz Settings") << "Rodaz Settings" << AppView::settings << SettingsTab::rodaz;
    QTest::newRow("View Transcripts") << "View Transcripts" << AppView::settings << SettingsTab::transcripts;
    QTest::newRow("Custom Shortcuts") << "Custom Shortcuts" << AppView::settings << SettingsTab::shortcuts;
    // In this row and the next, the model tab is simply the starting one: these entries leave the
    // tab alone.
    QTest::newRow("Show Onboarding") << "Show Onboarding" << AppView::onboarding << SettingsTab::model;
    // The recorder is already the starting view, so what this row proves is the shown window and
    // its cue.
    QTest::newRow("Open Orvel") << "Open Orvel" << AppView::recorder << SettingsTab::model;
}

void TestMenuBar::navigationEntries()
{
    QFETCH(QString, title);
    QFETCH(AppView, view);
    QFETCH(SettingsTab, tab);
    // Any step but welcome would do: it makes the reset by "Show Onboarding" visible and shows
    // that the other entries keep the step.
    m_state->setOnboardingStep(OnboardingStep::permissions);
    QCOMPARE(m_state->currentView(), AppView::recorder);
    QCOMPARE(m_state->settingsTab(), SettingsTab::model);

    trigger(title);

    QCOMPARE(m_state->currentView(), view);
    QCOMPARE(m_state->settingsTab(), tab);
    const bool onboarding = title == QLatin1String("Show Onboarding");
    QCOMPARE(m_state->onboardingStep(), onboarding ? OnboardingStep::welcome : OnboardingStep::permissions);
    QVERIFY(m_window->isVisible());
    // Comparing the whole list means exactly one cue, even where an entry changes both the view
    // and the tab.
    QCOMPARE(m_sounds.played, QStringList{QStringLiteral("tf_restore")});
}

void TestMenuBar::showOnboardingKeepsCompletion()
{
    m_state->setHasCompletedOnboarding(true);
    m_state->setOnboardingStep(OnboardingStep::systemSetup);

    trigger(QStringLiteral("Show Onboarding"));

    // Read from the settings, not from AppState, to check what is stored; welcome is stored as 0.
    QCOMPARE(m_fixture->settings->value(QStringLiteral("onboardingStep")).toInt(), 0);
    QVERIFY(m_state->hasCompletedOnboarding());
    QCOMPARE(m_state->currentView(), AppView::onboarding);
}

void TestMenuBar::modeEntries()
{
    QMenu *modes = submenu(QStringLiteral("Mode"));
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    QCOMPARE(entryTitles(modes), (QStringList{"Dictation", "Rodaz", "LLM"}));
    QCOMPARE(checkedEntries(modes), QStringList{"Dictation"});

    entry(modes, QStringLiteral("Rodaz"))->trigger();
    QCOMPARE(m_state->appMode(), AppMode::rodaz);
    // The stored value is the lower-case raw name, not the entry's title.
    QCOMPARE(m_fixture->settings->value(QStringLiteral("appMode")).toString(), QStringLiteral("rodaz"));
    QCOMPARE(checkedEntries(modes), QStringList{"Rodaz"});
    // Only the stored mode changes: no cue, no window.
    QVERIFY(m_sounds.played.isEmpty());
    QVERIFY(!m_window->isVisible());

    // A change made elsewhere moves the check mark.
    m_state->setAppMode(AppMode::command);
    // AppMode::command is the mode titled "LLM".
    QCOMPARE(checkedEntries(modes), QStringList{"LLM"});
}

void TestMenuBar::languageEntries()
{
    QMenu *languages = submenu(QStringLiteral("Language"));
    QStringList expected;
    for (TranscriptionLanguage language : allCases<TranscriptionLanguage>())
        expected.append(rawValue(language));
    QCOMPARE(entryTitles(languages), expected);
    // The expected titles come from the same enum as the languages, so only this fixed count
    // notices one being added or dropped.
    QCOMPARE(expected.size(), 51);
    QCOMPARE(checkedEntries(languages), QStringList{rawValue(m_state->language())});

    entry(languages, QStringLiteral("english"))->trigger();
    QCOMPARE(m_state->language(), TranscriptionLanguage::english);
    QCOMPARE(m_fixture->settings->value(QStringLiteral("language")).toString(), QStringLiteral("english"));
    QCOMPARE(checkedEntries(languages), QStringList{"english"});
    QVERIFY(m_sounds.played.isEmpty());
}

// The cue and the fade are separate: a minimised window gets the cue but no fade, and a visible
// one gets neither.
void TestMenuBar::showingTheWindow_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("cue");
    QTest::addColumn<bool>("fadesIn");
    QTest::newRow("hidden") << "hidden" << true << true;
    QTest::newRow("minimised") << "minimised" << true << false;
    QTest::newRow("visible") << "visible" << false << false;
}

void TestMenuBar::showingTheWindow()
{
    QFETCH(QString, before);
    QFETCH(bool, cue);
    QFETCH(bool, fadesIn);
    if (before != QLatin1String("hidden"))
        m_window->show();
    if (before == QLatin1String("minimised")) {
        m_window->setWindowStates(Qt::WindowMinimized);
        // Lets the platform's report of the minimised state arrive before the entry is triggered.
        QCoreApplication::processEvents();
    }

    trigger(QStringLiteral("Open Orvel"));

    QCOMPARE(m_sounds.played, cue ? QStringList{QStringLiteral("tf_restore")} : QStringList());
    QVERIFY(m_window->isVisible());
    // Checked separately because a minimised QWindow still counts as visible.
    QVERIFY(!m_window->windowStates().testFlag(Qt::WindowMinimized));
    // A hidden window starts fully transparent and fades in.
    QCOMPARE(m_window->opacity() < 1.0, fadesIn);
    // Runs the event loop until the fade ends; the opacity check above must come first, while no
    // animation step has run.
    QTRY_COMPARE(m_window->opacity(), 1.0);
}

void TestMenuBar::reportAnIssueOpensThePage()
{
    UrlRecorder recorder;
    const QUrl page(QStringLiteral(ORVEL_ISSUE_URL));
    // Sends openUrl() calls for this scheme to the recorder's "open" slot, so no browser starts.
    QDesktopServices::setUrlHandler(page.scheme(), &recorder, "open");
    QAction *report = entry(m_content->menu(), QStringLiteral("Report an Issue"));
    // A disabled action ignores trigger(), so this check tells that case apart from a wrong
    // address.
    QVERIFY(report->isEnabled());

    report->trigger();

    // Done before the comparisons, because a failing QCOMPARE returns at once and would skip it.
    QDesktopServices::unsetUrlHandler(page.scheme());
    QCOMPARE(recorder.opened, QList<QUrl>{page});
    QVERIFY(!m_window->isVisible());
}

void TestMenuBar::issuePageAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("usable");
    QTest::newRow("https page") << "https://example.org/orvel/issues/new" << true;
    QTest::newRow("http page") << "http://example.org/issues" << true;
    QTest::newRow("empty") << "" << false;
    // QUrl accepts this as a relative address, so being parsable is not enough to be usable.
    QTest::newRow("no scheme") << "example.org/issues" << false;
    QTest::newRow("other scheme") << "file:///etc/passwd" << false;
    // The scheme is allowed here; the empty host alone rules it out.
    QTest::newRow("no host") << "https:///issues" << false;
    QTest::newRow("malformed") << "https://exa mple.org/" << false;
}

// An unusable address must come back as an empty QUrl, and a usable one must survive unchanged.
void TestMenuBar::issuePageAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, usable);
    const QUrl url = MenuBarContent::issuePageUrl(address);
    QCOMPARE(!url.isEmpty(), usable);
    if (usable)
        QCOMPARE(url.toString(), address);
}

void TestMenuBar::exitEndsTheEventLoop()
{
    m_window->show();
    // Fires only once exec() is running; a quit requested before the loop starts would have no
    // effect.
    QTimer::singleShot(0, m_content->exitAction(), &QAction::trigger);
    // Should the exit not happen, the loop ends anyway with another code.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    // The timer is local, so it ends with this function and cannot stop a later test's loop.
    watchdog.start(20000);

    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(m_sounds.played.isEmpty());
}

// QMenu needs a QApplication, which QTEST_MAIN creates when Qt Widgets is linked.
QTEST_MAIN(TestMenuBar)
#include "tst_menubar.moc"
