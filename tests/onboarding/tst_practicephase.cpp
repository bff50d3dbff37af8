// The tutorial's practice with a stand-in engine and a clock the test moves:
// holds that are too short and long enough, the words of a passed hold, wrong
// keys, released modifiers, repeats, a lone modifier as the shortcut, and
// leaving the phase.
#include "FakeTranscription.h"
#include "ManualCaptureTimer.h"
#include "Platform/GlobalKeyListener.h"
#include "StateFixture.h"
#include "Views/Onboarding/PracticePhaseController.h"

#include <QtTest>

#include <thread>

using namespace std::chrono_literals;
using Type = GlobalKeyEvent::Type;

namespace {

// With the cleared settings of init() the shortcut is ModifierFlag::command plus this code, which
// the hint spells "Super + PageUp".
constexpr quint16 kPageUp = 116;
// The two Alt keys share ModifierFlag::option, so only the code tells them apart: 61 here, 58 for
// the left one in loneRightAltIsTheShortcut().
constexpr quint16 kRightAlt = 61;

// The defaults give a plain first press with no modifier down. Tests that need a held modifier or
// a repeat must say so.
GlobalKeyEvent key(Type type, quint16 code, quint64 flags = 0, bool repeat = false)
{
    GlobalKeyEvent event;
    event.type = type;
    event.keyCode = code;
    event.modifierFlags = flags;
    event.isRepeat = repeat;
    return event;
}

} // namespace

class TestPracticePhase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void shortHoldAsksForALongerOne();
    void passedHoldShowsTheFinalWords();
    void passedHoldWithoutWordsSuggestsSpeaking();
    void aHoldWhoseMicrophoneFailedDoesNotPass();
    void wordsArrivingLateAreRevealedWhenTheyCome();
    void wrongKeyFlashesTheHintForAMoment_data();
    void wrongKeyFlashesTheHintForAMoment();
    void extraModifiersStillMatch();
    void releasingAModifierEndsTheHold();
    void autoRepeatChangesNothing();
    void loneRightAltIsTheShortcut();
    void afterPassingKeysGoThroughAndNoNewHoldStarts();
    void levelsFromTheCaptureThreadReachTheBars();
    void leavingStopsTheStream();
    void leavingWhileTranscribingDropsTheWords();

private:
    // QVERIFY in a helper returns from the helper alone: a failure marks the test as failed, but
    // the calling test still runs on. The same holds for holdFor().
    void press(quint16 code, quint64 flags = ModifierFlag::command) { QVERIFY(m_phase->handleKeyEvent(key(Type::keyDown, code, flags))); }
    void holdFor(int ticks);

    // Members are destroyed in reverse order, so the state and the timer declared here outlive the
    // phase that is given pointers to them.
    StateFixture m_fixture;
    AppState *m_state = nullptr;
    ManualCaptureTimer m_timer;
    // Borrowed: the phase owns the engine. The pointer is dangling from cleanup() until the next
    // init().
    FakeTranscription *m_engine = nullptr;
    std::unique_ptr<PracticePhaseController> m_phase;
};

void TestPracticePhase::init()
{
    // Runs before every test and every data row. The old state goes before its settings are
    // emptied, so make() builds on nothing left by the previous test.
    m_fixture.state.reset();
    m_fixture.settings->clear();
    m_state = m_fixture.make();
    // Overwritten in place, which starts the clock afresh at the same address. No phase is using
    // it now, since cleanup() has destroyed the last one.
    m_timer = ManualCaptureTimer();
    m_phase = std::make_unique<PracticePhaseController>();
    auto engine = std::make_unique<FakeTranscription>();
    // Taken before the move below, which leaves the unique_ptr empty.
    m_engine = engine.get();
    m_phase->setTranscription(std::move(engine));
    m_phase->setTimer(&m_timer);
    // There is no window in this test; events go straight into handleKeyEvent().
    m_phase->setListensToWindow(false);
    m_phase->setAppState(m_state);
    // Comes last, because the phase reads the shortcut from the state when it becomes active.
    m_phase->setActive(true);
}

void TestPracticePhase::cleanup()
{
    // Destroyed here, while the state and the clock it points to still exist; its engine goes with
    // it.
    m_phase.reset();
}

// Super+Page Up held for ticks tenths of a second, then Page Up let go.
void TestPracticePhase::holdFor(int ticks)
{
    press(kPageUp);
    QVERIFY(m_phase->isHolding());
    // Half a second is the limit: 6 ticks are 600 ms and pass, 5 are exactly 500 ms and still
    // pass.
    m_timer.advance(ticks * 100ms);
    QVERIFY(m_phase->handleKeyEvent(key(Type::keyUp, kPageUp, ModifierFlag::command)));
    QVERIFY(!m_phase->isHolding());
}

void TestPracticePhase::shortHoldAsksForALongerOne()
{
    QCOMPARE(m_phase->hintText(), QStringLiteral("Hold your shortcut to record"));
    press(kPageUp);
    QCOMPARE(m_phase->keyCapState(), QStringLiteral("active"));
    QCOMPARE(m_phase->hintText(), QStringLiteral("Keep holding and speak..."));
    QCOMPARE(m_engine->starts, 1);
    m_timer.advance(300ms);
    // In seconds. QCOMPARE allows doubles a tiny relative difference, so 300 ms need not come out
    // as exactly the literal 0.3.
    QCOMPARE(m_phase->holdDuration(), 0.3);
    QVERIFY(m_phase->handleKeyEvent(key(Type::keyUp, kPageUp, ModifierFlag::command)));

    QCOMPARE(m_phase->hintText(), QStringLiteral("Hold a bit longer \u2014 at least half a second"));
    QCOMPARE(m_phase->keyCapState(), QStringLiteral("normal"));
    QVERIFY(!m_phase->practiceSuccess());
    QCOMPARE(m_phase->holdDuration(), 0.0);
    // A hold that is too short drops its stream with a stop; a finish would ask for words nobody
    // waits for.
    QCOMPARE(m_engine->stops, 1);
    QCOMPARE(m_engine->finishes, 0);
    QCOMPARE(m_phase->audioLevels(), QList<double>(10, 0.0));

    // The user may try again at once.
    holdFor(6);
    QVERIFY(m_phase->practiceSuccess());
}

void TestPracticePhase::passedHoldShowsTheFinalWords()
{
    holdFor(6);
    QVERIFY(m_phase->practiceSuccess());
    QCOMPARE(m_phase->keyCapState(), QStringLiteral("success"));
    QCOMPARE(m_phase->hintText(), QStringLiteral("Perfect!"));
    // The stream is finished, not dropped: its words are on their way.
    QCOMPARE(m_engine->finishes, 1);
    QCOMPARE(m_engine->stops, 0);
    QVERIFY(!m_phase->showTranscript());

    m_engine->complete(QStringLiteral("Hello from the practice."));
    // The words are stored as soon as they come; only showing them waits for the delay.
    QCOMPARE(m_phase->liveTranscript(), QStringLiteral("Hello from the practice."));
    QVERIFY(!m_phase->showTranscript()); // revealed half a second after the release
    m_timer.advance(500ms);
    QVERIFY(m_phase->showTranscript());
    QCOMPARE(m_phase->hintText(), QStringLiteral("Perfect!"));
}

void TestPracticePhase::passedHoldWithoutWordsSuggestsSpeaking()
{
    holdFor(5); // exactly half a second passes
    QVERIFY(m_phase->practiceSuccess());
    // An empty result still ends the wait and is revealed, but it swaps "Perfect!" for advice to
    // speak. The hold itself stays passed.
    m_engine->complete(QString());
    m_timer.advance(500ms);
    QVERIFY(m_phase->showTranscript());
    QVERIFY(m_phase->liveTranscript().isEmpty());
    QCOMPARE(m_phase->hintText(), QStringLiteral("Nice hold. Try speaking next time!"));
}

// The microphone stops while the keys are held (the sound server went
// away): the caps turn red at once, and however long the hold, it does not
// pass; the next hold with a working microphone does.
void TestPracticePhase::aHoldWhoseMicrophoneFailedDoesNotPass()
{
    const QString reason = QStringLiteral("The sound server stopped the recording.");
    press(kPageUp);
    m_timer.advance(300ms);
    m_engine->failMicrophone(reason);
    QCOMPARE(m_phase->keyCapState(), QStringLiteral("error"));
    QCOMPARE(m_phase->hintText(), reason + QStringLiteral(" Try again."));
    // The keys are down for 300 ms + 2 s = 2.3 s in all, far over the limit, so only the failure
    // can explain that the hold does not pass.
    m_timer.advance(2s);
    QVERIFY(m_phase->handleKeyEvent(key(Type::keyUp, kPageUp, ModifierFlag::command)));

    QVERIFY(!m_phase->practiceSuccess());
    QCOMPARE(m_phase->keyCapState(), QStringLiteral("error"));
    QCOMPARE(m_phase->hintText(), reason + QStringLiteral(" Try again."));
    QCOMPARE(m_phase->holdDuration(), 0.0);
    QCOMPARE(m_phase->audioLevels(), QList<double>(10, 0.0));
    // Counted over both the failure and the release after it: the stream is stopped once, not once
    // for each.
    QCOMPARE(m_engine->stops, 1);
    QCOMPARE(m_engine->finishes, 0);

    holdFor(6);
    QVERIFY(m_phase->practiceSuccess());
    QCOMPARE(m_phase->keyCapState(), QStringLiteral("success"));
}

void TestPracticePhase::wordsArrivingLateAreRevealedWhenTheyCome()
{
    press(kPageUp);
    m_engine->update(QStringLiteral("Hello"));
    QCOMPARE(m_phase->liveTranscript(), QStringLiteral("Hello"));
    m_timer.advance(700ms);
    // The release carries no modifier flag and is still consumed: a key up is matched by its code
    // alone.
    QVERIFY(m_phase->handleKeyEvent(key(Type::keyUp, kPageUp)));
    // Well past the half second after the release, so the delay has run out and only the final
    // words are missing. That is why complete() below reveals them without another advance().
    m_timer.advance(2s);
    QVERIFY(!m_phase->showTranscript()); // "Transcribing..." until the words come

    m_engine->complete(QStringLiteral("Hello there."));
    QVERIFY(m_phase->showTranscript());
    QCOMPARE(m_phase->liveTranscript(), QStringLiteral("Hello there."));
}

void TestPracticePhase::wrongKeyFlashesTheHintForAMoment_data()
{
    // The column types must be the very types QFETCH names, so the code travels as int and is
    // narrowed to quint16 in the test.
    QTest::addColumn<int>("code");
    QTest::addColumn<qulonglong>("flags");
    QTest::newRow("A") << 0 << qulonglong(0);
    QTest::newRow("Page Up without Super") << int(kPageUp) << qulonglong(0);
    // Some modifier is not enough; it has to be the one the shortcut asks for.
    QTest::newRow("Page Up with Alt only") << int(kPageUp) << qulonglong(ModifierFlag::option);
    QTest::newRow("Super+Page Down") << 121 << qulonglong(ModifierFlag::command);
}

void TestPracticePhase::wrongKeyFlashesTheHintForAMoment()
{
    QFETCH(int, code);
    QFETCH(qulonglong, flags);

    QVERIFY(m_phase->handleKeyEvent(key(Type::keyDown, quint16(code), flags))); // consumed
    QVERIFY(!m_phase->isHolding());
    QCOMPARE(m_phase->keyCapState(), QStringLiteral("error"));
    QVERIFY(m_phase->wrongKeyFlash());
    QCOMPARE(m_phase->hintText(), QStringLiteral("Try Super + PageUp"));
    QCOMPARE(m_engine->starts, 0);

    // The flash lasts 600 ms: still on at 599, gone at 599 + 1.
    m_timer.advance(599ms);
    QVERIFY(m_phase->wrongKeyFlash());
    m_timer.advance(1ms);
    QVERIFY(!m_phase->wrongKeyFlash());
    QCOMPARE(m_phase->keyCapState(), QStringLiteral("normal"));
    QCOMPARE(m_phase->hintText(), QStringLiteral("Hold your shortcut to record"));
}

void TestPracticePhase::extraModifiersStillMatch()
{
    // The shortcut's modifiers need only be among those held: command and option together contain
    // command.
    press(kPageUp, ModifierFlag::command | ModifierFlag::option);
    QVERIFY(m_phase->isHolding());
}

void TestPracticePhase::releasingAModifierEndsTheHold()
{
    press(kPageUp);
    m_timer.advance(800ms);
    // Super goes up while Page Up is still down: the hold ends there.
    QVERIFY(!m_phase->handleKeyEvent(key(Type::flagsChanged, 55, 0)));
    QVERIFY(!m_phase->isHolding());
    // 800 ms had passed when Super went up, so a hold ended by its modifier is judged by the same
    // half second as one ended by the key.
    QVERIFY(m_phase->practiceSuccess());
    // Page Up's own release afterwards is not taken.
    QVERIFY(!m_phase->handleKeyEvent(key(Type::keyUp, kPageUp, 0)));
}

void TestPracticePhase::autoRepeatChangesNothing()
{
    press(kPageUp);
    m_timer.advance(200ms);
    // X repeats a held key as a release and a press of the same time.
    for (int i = 0; i < 5; ++i) {
        // Both events are consumed, yet neither ends the hold nor starts another. Without the
        // repeat flag the first release, at 200 ms, would end it as too short.
        QVERIFY(m_phase->handleKeyEvent(key(Type::keyUp, kPageUp, ModifierFlag::command, true)));
        QVERIFY(m_phase->handleKeyEvent(key(Type::keyDown, kPageUp, ModifierFlag::command, true)));
    }
    QVERIFY(m_phase->isHolding());
    QCOMPARE(m_phase->holdDuration(), 0.2);
    m_timer.advance(3s);
    QVERIFY(m_phase->isHolding());
    QVERIFY(m_phase->handleKeyEvent(key(Type::keyUp, kPageUp, ModifierFlag::command)));
    QVERIFY(m_phase->practiceSuccess());
    QCOMPARE(m_engine->starts, 1);
    QVERIFY(!m_phase->wrongKeyFlash());
}

void TestPracticePhase::loneRightAltIsTheShortcut()
{
    m_phase->setActive(false);
    // A lone modifier is stored as the key code with no modifier flags. Its stored label is shown
    // as "Right Alt".
    m_state->setShortcut(KeyboardShortcutCombo{kRightAlt, 0, {QStringLiteral("Right \u2325")}});
    m_phase->setActive(true); // the shortcut is read when the phase is shown
    QCOMPARE(m_phase->shortcutKeys(), QStringList{QStringLiteral("Right Alt")});

    // Another key: the hint names the lone key.
    QVERIFY(m_phase->handleKeyEvent(key(Type::keyDown, 0)));
    QCOMPARE(m_phase->hintText(), QStringLiteral("Try Right Alt"));
    // Lets the 600 ms flash run out before the next keys.
    m_timer.advance(600ms);

    // The left Alt is not the shortcut.
    QVERIFY(!m_phase->handleKeyEvent(key(Type::flagsChanged, 58, ModifierFlag::option)));
    QVERIFY(!m_phase->isHolding());
    QVERIFY(!m_phase->handleKeyEvent(key(Type::flagsChanged, 58, 0)));

    // A modifier reports press and release alike as flagsChanged: its flag set means down, cleared
    // means up. Neither is consumed, even when it starts or ends the hold.
    QVERIFY(!m_phase->handleKeyEvent(key(Type::flagsChanged, kRightAlt, ModifierFlag::option)));
    QVERIFY(m_phase->isHolding());
    m_timer.advance(600ms);
    QVERIFY(!m_phase->handleKeyEvent(key(Type::flagsChanged, kRightAlt, 0)));
    QVERIFY(!m_phase->isHolding());
    QVERIFY(m_phase->practiceSuccess());
}

void TestPracticePhase::afterPassingKeysGoThroughAndNoNewHoldStarts()
{
    holdFor(6);
    m_engine->complete(QStringLiteral("Done."));
    QVERIFY(!m_phase->handleKeyEvent(key(Type::keyDown, 0)));
    QVERIFY(!m_phase->handleKeyEvent(key(Type::keyDown, kPageUp, ModifierFlag::command)));
    QVERIFY(!m_phase->isHolding());
    // The one start belongs to holdFor(); the second Super+Page Up opened no stream.
    QCOMPARE(m_engine->starts, 1);
    QVERIFY(!m_phase->wrongKeyFlash());
}

void TestPracticePhase::levelsFromTheCaptureThreadReachTheBars()
{
    press(kPageUp);
    const QList<double> levels{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
    // The levels are handed over on another thread, as in a real capture. The join makes sure that
    // call has returned before the test goes on.
    std::thread capture([this, levels] { m_engine->onAudioLevels(levels); });
    capture.join();
    // Waits with the event loop running, so that levels passed on to this thread as an event can
    // arrive.
    QTRY_COMPARE(m_phase->audioLevels(), levels);
}

void TestPracticePhase::leavingStopsTheStream()
{
    press(kPageUp);
    m_timer.advance(300ms);
    m_phase->setActive(false); // Back
    QCOMPARE(m_engine->stops, 1);
    m_timer.advance(1s);
    // Leaving freezes the duration at 0.3, whereas releasing too early sets it back to 0.
    QCOMPARE(m_phase->holdDuration(), 0.3); // the counter stopped
    // Keys no longer reach the phase.
    QVERIFY(!m_phase->handleKeyEvent(key(Type::keyDown, 0)));
}

void TestPracticePhase::leavingWhileTranscribingDropsTheWords()
{
    holdFor(6);
    m_phase->setActive(false); // Next while the words are on their way
    // holdFor() had already finished the stream; leaving stops it as well, so the late result
    // below finds no taker.
    QCOMPARE(m_engine->stops, 1);
    m_engine->complete(QStringLiteral("Too late."));
    QVERIFY(m_phase->liveTranscript().isEmpty());
}

QTEST_GUILESS_MAIN(TestPracticePhase)
#include "tst_practicephase.moc"
