// The mode picker's controller: what opening highlights, the keys, rows and
// what a confirmed change does (state, cue, pill, log line, phrase), and the
// keyboard focus given back when it closes. Windows are fakes.

#include "FakeSoundService.h"
#include "LogCapture.h"
#include "OverlayFakes.h"
#include "StateFixture.h"
#include "Models/AppState.h"
#include "Views/Overlays/FloatingPillController.h"
#include "Views/Overlays/ModePickerController.h"

#include <QSignalSpy>
#include <QTest>

using PillState = FloatingPillController::PillState;

// Opens a ModePickerController on fake windows, sends it keys, row choices or outside clicks, and
// checks what reached the app state, the sound service, the pill, the log and the speech callback.
// The picker and the pill share one host and one manual clock, so fades advance only when a test
// says so. Several tests build on the app starting in dictation mode, which is row 0. The order of
// effects matters as well as the effects: focus has to be restored before a mode change is
// announced.
class TestModePicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void openingHighlightsTheCurrentMode_data();
    void openingHighlightsTheCurrentMode();
    void keysMoveAndWrap_data();
    void keysMoveAndWrap();
    void confirmingAChangeSwitchesTheMode_data();
    void confirmingAChangeSwitchesTheMode();
    void confirmingTheSameModeOnlyCloses();
    void aRowClickChoosesItsModeAtOnce();
    void escapeClosesWithoutAChange();
    void closedPickerIgnoresKeys();
    void focusGoesBackToTheWindowThatHadIt();
    void focusGoesBackBeforeTheSwitchActs();
    void aClickInAnotherApplication_data();
    void aClickInAnotherApplication();
    void clicksAreWatchedOnlyWhileItShows();
    void aFadeEndFromAnEarlierHideDoesNotHideANewShow();
    void withoutTranslucencyThereIsNoVeil();
    void withoutStateNothingOpens();

private:
    std::unique_ptr<StateFixture> m_fixture;
    // Obtained from the fixture and not deleted here, which is why the fixture is the last thing
    // cleanup releases.
    AppState *m_state = nullptr;
    std::unique_ptr<FakeOverlayHost> m_host;
    std::unique_ptr<ManualOverlayClock> m_clock;
    std::unique_ptr<FloatingPillController> m_pill;
    std::unique_ptr<ModePickerController> m_picker;
    FakeSoundService m_sounds;
    QStringList m_spoken;
};

void TestModePicker::init()
{
    m_fixture = std::make_unique<StateFixture>();
    m_state = m_fixture->make();
    m_host = std::make_unique<FakeOverlayHost>();
    m_clock = std::make_unique<ManualOverlayClock>();
    m_pill = std::make_unique<FloatingPillController>(nullptr, m_host.get(), m_clock.get());
    m_picker = std::make_unique<ModePickerController>(nullptr, m_host.get(), m_clock.get());
    m_picker->setAppState(m_state);
    m_picker->setPillController(m_pill.get());
    m_spoken.clear();
    // Replaces the spoken output with a recorder, so the phrases can be compared and nothing is
    // said aloud.
    m_picker->speak = [this](const QString &phrase) { m_spoken.append(phrase); };
    // Unlike the objects above, the sound fake is a plain member that lives through all the tests,
    // so its record has to be emptied by hand.
    m_sounds.played.clear();
    SoundService::setShared(&m_sounds);
}

void TestModePicker::cleanup()
{
    // The shared service is a global pointer to a member of this object, so it is withdrawn before
    // anything else is torn down.
    SoundService::setShared(nullptr);
    m_picker.reset();
    m_pill.reset();
    m_clock.reset();
    m_host.reset();
    m_fixture.reset();
}

// Fixes the row order the other tests count in: dictation 0, Rodaz 1, command 2.
void TestModePicker::openingHighlightsTheCurrentMode_data()
{
    QTest::addColumn<AppMode>("mode");
    QTest::addColumn<int>("index");
    QTest::newRow("dictation") << AppMode::dictation << 0;
    QTest::newRow("Rodaz") << AppMode::rodaz << 1;
    QTest::newRow("command") << AppMode::command << 2;
}

void TestModePicker::openingHighlightsTheCurrentMode()
{
    QFETCH(AppMode, mode);
    m_state->setAppMode(mode);
    m_picker->show();
    QVERIFY(m_picker->isVisible());
    QTEST(m_picker->selectedIndex(), "index");
    // The card sits in the middle of the whole screen and takes the keyboard.
    OverlaySurface *window = m_picker->window();
    // On the fake's 1440 by 900 screen the centre is (720, 450), so a 420 by 296 card has its
    // corner at (510, 302).
    QCOMPARE(window->frame(), QRect(720 - 210, 450 - 148, 420, 296));
    QVERIFY(window->isVisible());
    QVERIFY(m_host->surfaces.first()->options.takesFocus);
}

void TestModePicker::keysMoveAndWrap_data()
{
    QTest::addColumn<AppMode>("mode");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("index");
    QTest::newRow("down") << AppMode::dictation << QList<int>{Qt::Key_Down} << 1;
    QTest::newRow("tab") << AppMode::rodaz << QList<int>{Qt::Key_Tab} << 2;
    QTest::newRow("shift-tab moves down too") << AppMode::dictation << QList<int>{Qt::Key_Backtab} << 1;
    QTest::newRow("down wraps") << AppMode::command << QList<int>{Qt::Key_Down} << 0;
    QTest::newRow("up wraps") << AppMode::dictation << QList<int>{Qt::Key_Up} << 2;
    // Starts on row 1 and goes 1, 0, 1, 2, so each key must act on the result of the previous one.
    QTest::newRow("up and down") << AppMode::rodaz << QList<int>{Qt::Key_Up, Qt::Key_Down, Qt::Key_Down} << 2;
}

void TestModePicker::keysMoveAndWrap()
{
    QFETCH(AppMode, mode);
    QFETCH(QList<int>, keys);
    m_state->setAppMode(mode);
    m_picker->show();
    // The return value tells whether the picker used the key. Moving keys must be claimed, while
    // the letter and the space below must be left to others.
    for (int key : keys)
        QVERIFY(m_picker->handleKey(key));
    QTEST(m_picker->selectedIndex(), "index");
    // Other keys pass on.
    QVERIFY(!m_picker->handleKey(Qt::Key_A));
    QVERIFY(!m_picker->handleKey(Qt::Key_Space));
    QVERIFY(m_picker->isVisible());
}

// The moves are counted from the row of the starting mode and may wrap: Rodaz is row 1, and two
// moves down reach row 3, which is row 0, dictation. Only the rows that leave Rodaz expect its
// execution state to be reset.
void TestModePicker::confirmingAChangeSwitchesTheMode_data()
{
    QTest::addColumn<AppMode>("from");
    QTest::addColumn<int>("moves");
    QTest::addColumn<AppMode>("to");
    QTest::addColumn<bool>("resetsRodaz");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phrase");
    QTest::newRow("dictation to Rodaz") << AppMode::dictation << 1 << AppMode::rodaz << false << "Rodaz"
                                        << "Rodaz mode activated";
    QTest::newRow("Rodaz to command") << AppMode::rodaz << 1 << AppMode::command << true << "LLM" << "LLM mode";
    QTest::newRow("Rodaz to dictation") << AppMode::rodaz << 2 << AppMode::dictation << true << "Dictation"
                                        << "Dictation mode";
    QTest::newRow("command to dictation") << AppMode::command << 1 << AppMode::dictation << false << "Dictation"
                                          << "Dictation mode";
}

void TestModePicker::confirmingAChangeSwitchesTheMode()
{
    QFETCH(AppMode, from);
    QFETCH(int, moves);
    QFETCH(AppMode, to);
    QFETCH(bool, resetsRodaz);
    QFETCH(QString, name);
    QFETCH(QString, phrase);
    m_state->setAppMode(from);
    // A state other than idle is set whatever the starting mode. That way the rows without a reset
    // prove that it is left alone, instead of comparing idle with idle.
    const RodazExecutionState busy = RodazExecutionState::failed(QStringLiteral("x"), 3);
    m_state->setRodazState(busy);
    LogCapture log;
    m_picker->show();
    for (int i = 0; i < moves; ++i)
        m_picker->moveDown();
    QVERIFY(m_picker->handleKey(Qt::Key_Return));

    QCOMPARE(m_state->appMode(), to);
    QCOMPARE(m_state->rodazState(), resetsRodaz ? RodazExecutionState::idle() : busy);
    // The whole list is compared, so a cue played twice or a second, different cue fails too.
    QCOMPARE(m_sounds.played, QStringList{SoundService::rawValue(SoundService::Cue::mode)});
    QCOMPARE(m_pill->state().kind, PillState::Kind::modeSwitched);
    QCOMPARE(m_pill->state().mode, name);
    QCOMPARE(log.count(QStringLiteral("[Mode] Switched to ") + name), 1);
    QCOMPARE(m_spoken, QStringList{phrase});
    QVERIFY(!m_picker->isVisible());
}

// Confirming the row that is already active must not count as a switch. Above all, the running
// attempt stays as it was, since a reset would lose it.
void TestModePicker::confirmingTheSameModeOnlyCloses()
{
    m_state->setAppMode(AppMode::rodaz);
    const RodazExecutionState busy = RodazExecutionState::executing(2);
    m_state->setRodazState(busy);
    QSignalSpy modeChanges(m_state, &AppState::appModeChanged);
    LogCapture log;
    m_picker->show();
    m_picker->confirm();
    QVERIFY(!m_picker->isVisible());
    QCOMPARE(modeChanges.count(), 0);
    QCOMPARE(m_state->rodazState(), busy);
    QVERIFY(m_sounds.played.isEmpty());
    QCOMPARE(m_pill->state(), PillState::idle());
    QCOMPARE(log.count(QStringLiteral("[Mode]")), 0);
    QVERIFY(m_spoken.isEmpty());
}

void TestModePicker::aRowClickChoosesItsModeAtOnce()
{
    m_picker->show();
    m_picker->moveDown(); // Rodaz highlighted
    // Row 1 is highlighted but row 2 is chosen, so the result shows that a click goes by the row
    // passed in and needs no separate confirmation.
    m_picker->choose(2);
    QCOMPARE(m_state->appMode(), AppMode::command);
    QVERIFY(!m_picker->isVisible());

    const QVariantList rows = m_picker->rows();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(1).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Rodaz"));
    QVERIFY(rows.at(1).toMap().value(QStringLiteral("beta")).toBool());
    QVERIFY(!rows.at(2).toMap().value(QStringLiteral("beta")).toBool());
    QCOMPARE(rows.at(2).toMap().value(QStringLiteral("icon")).toString(), QStringLiteral("terminal.fill"));
}

void TestModePicker::escapeClosesWithoutAChange()
{
    m_picker->show();
    m_picker->moveDown();
    QVERIFY(m_picker->handleKey(Qt::Key_Escape));
    QVERIFY(!m_picker->isVisible());
    QCOMPARE(m_state->appMode(), AppMode::dictation);
    // isVisible() on the picker turns false at once, while its windows are still fading. Waiting
    // for the veil's fade is enough for both windows to be gone.
    m_clock->advance(ModePickerController::kBackdropFadeOutMs);
    QVERIFY(!m_picker->window()->isVisible());
    QVERIFY(!m_picker->backdrop()->isVisible());
}

// Covers both closed cases: before the first showing, and after a hide. In neither may a key be
// claimed or move the highlight.
void TestModePicker::closedPickerIgnoresKeys()
{
    QVERIFY(!m_picker->handleKey(Qt::Key_Return));
    m_picker->show();
    m_picker->hide();
    QVERIFY(!m_picker->handleKey(Qt::Key_Down));
    QCOMPARE(m_picker->selectedIndex(), 0);
}

void TestModePicker::focusGoesBackToTheWindowThatHadIt()
{
    // Made-up window ids. The picker has to remember the one that is current when it opens,
    // because by closing time the focus is its own.
    m_host->focus = 0x2a00007;
    m_picker->show();
    m_host->focus = 0x3c00001; // the picker has it now
    m_picker->handleKey(Qt::Key_Escape);
    QCOMPARE(m_host->restored, QList<quint64>{0x2a00007});

    // A confirmed change gives it back too; a second hide does not.
    m_host->focus = 0x2a00007;
    m_picker->show();
    m_picker->moveDown();
    m_picker->confirm();
    m_picker->hide();
    // The extra parentheses are needed: QCOMPARE is a macro, and the comma inside the braces would
    // otherwise split the list into two arguments.
    QCOMPARE(m_host->restored, (QList<quint64>{0x2a00007, 0x2a00007}));
}

// What the switch sets off (an approval card withdrawn, which hands the
// keyboard to the user's window) comes after the picker gave the keyboard
// back, so the picker never takes it back from there.
void TestModePicker::focusGoesBackBeforeTheSwitchActs()
{
    m_state->setAppMode(AppMode::rodaz);
    m_host->focus = 0x2a00007;
    m_picker->show();
    m_host->focus = 0x3c00001;
    // The marker value separates "the handler did not run" from "it ran before any focus was
    // restored", which would leave an empty list.
    QList<quint64> restoredWhenSwitched{0xbad};
    // Takes a copy of the restored list at the moment the change is announced. Looking at it only
    // at the end would not show which came first.
    connect(m_state, &AppState::appModeChanged, this, [&] { restoredWhenSwitched = m_host->restored; });
    m_picker->moveDown();
    m_picker->confirm();
    QCOMPARE(m_state->appMode(), AppMode::command);
    QCOMPARE(restoredWhenSwitched, QList<quint64>{0x2a00007});
}

void TestModePicker::aClickInAnotherApplication_data()
{
    QTest::addColumn<bool>("translucency");
    QTest::addColumn<AppMode>("mode");
    QTest::addColumn<QStringList>("spoken");
    // Without a veil the click lands on a window under the picker: it
    // closes the picker as Escape does.
    QTest::newRow("no compositor: closes, no change") << false << AppMode::dictation << QStringList{};
    // With the veil over the screen, a click that misses it (on another
    // display) confirms the highlighted row.
    QTest::newRow("beyond the veil: confirms") << true << AppMode::rodaz
                                               << QStringList{QStringLiteral("Rodaz mode activated")};
}

void TestModePicker::aClickInAnotherApplication()
{
    QFETCH(bool, translucency);
    QFETCH(AppMode, mode);
    QFETCH(QStringList, spoken);
    m_host->translucency = translucency;
    m_host->focus = 0x2a00007;
    m_picker->show();
    // Moves to Rodaz, so that closing and confirming end differently: dictation stays in the first
    // case, Rodaz is applied in the second.
    m_picker->moveDown();
    m_host->clickInAnotherApplication();
    QVERIFY(!m_picker->isVisible());
    QCOMPARE(m_state->appMode(), mode);
    QCOMPARE(m_spoken, spoken);
    QCOMPARE(m_host->restored, QList<quint64>{0x2a00007});
    // The watch goes once the report that closed the picker has returned.
    QTRY_VERIFY(!m_host->isWatchingClicks());
}

// Covers two kinds of late report: one that arrives while the picker is closed, and one that
// belongs to an earlier showing but arrives during the next.
void TestModePicker::clicksAreWatchedOnlyWhileItShows()
{
    m_picker->show();
    QVERIFY(m_host->isWatchingClicks());
    m_picker->hide();
    // A report still queued from before the hide changes nothing.
    m_picker->moveDown();
    m_host->clickInAnotherApplication();
    QCOMPARE(m_state->appMode(), AppMode::dictation);
    QTRY_VERIFY(!m_host->isWatchingClicks());

    // Nor does one from an earlier showing land on the next.
    m_picker->show();
    m_picker->hide();
    m_picker->show();
    // Keeps a copy of this showing's handler, so it can be called after the picker has been closed
    // and opened again.
    auto earlier = m_host->clickHandler;
    m_picker->hide();
    m_picker->show();
    // Opening resets the highlight to the current mode, row 0, whatever was moved while closed, so
    // one move reaches Rodaz. A stale report that confirmed would therefore change the mode
    // visibly.
    m_picker->moveDown();
    earlier();
    QVERIFY(m_picker->isVisible());
    QCOMPARE(m_state->appMode(), AppMode::dictation);
    // The current showing's handler must still work after the stale one was ignored.
    m_host->clickInAnotherApplication();
    QCOMPARE(m_state->appMode(), AppMode::rodaz);
}

// Shows the picker again halfway through its fade, then lets far more time pass than the fade
// needed. The end of the first hide must not touch the window or the veil, which are the same two
// surfaces in both showings.
void TestModePicker::aFadeEndFromAnEarlierHideDoesNotHideANewShow()
{
    m_picker->show();
    m_picker->hide();
    m_clock->advance(ModePickerController::kFadeOutMs / 2);
    m_picker->show();
    m_clock->advance(1000);
    QVERIFY(m_picker->window()->isVisible());
    QVERIFY(m_picker->backdrop()->isVisible());
    QCOMPARE(m_picker->window()->alpha(), 1.0);
    QCOMPARE(m_host->surfaces.size(), 2); // the picker and its veil, reused
}

void TestModePicker::withoutTranslucencyThereIsNoVeil()
{
    m_host->translucency = false;
    m_picker->show();
    QCOMPARE(m_host->surfaces.size(), 1);
    // backdrop() is null in this case, so callers have to check it before use.
    QVERIFY(!m_picker->backdrop());
    QVERIFY(m_picker->window()->isVisible());
}

void TestModePicker::withoutStateNothingOpens()
{
    // A separate picker that is not given an app state. It shares the host and clock, and is
    // destroyed on return, before cleanup releases them.
    ModePickerController picker(nullptr, m_host.get(), m_clock.get());
    picker.show();
    QVERIFY(!picker.isVisible());
    QVERIFY(!picker.window());
    picker.confirm(); // nothing to apply
    picker.moveDown();
    // The highlight moves from 0 to 1 even though nothing opened, so moveDown itself depends on
    // neither a window nor a state.
    QCOMPARE(picker.selectedIndex(), 1);
}

QTEST_MAIN(TestModePicker)
#include "tst_mode_picker.moc"
