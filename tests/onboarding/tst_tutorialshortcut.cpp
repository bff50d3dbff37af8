// The tutorial's capture box: its rules by table (the four real modifiers
// only, so Caps Lock or NumLock never make a bare letter a push-to-talk key),
// and what Next, Clear and leaving the phase do.
#include "FakeKeyCapture.h"
#include "ManualCaptureTimer.h"
#include "StateFixture.h"
#include "Views/Onboarding/TutorialShortcutRecorder.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Lock bits that the rows below add to the flags of a press. The recorder must drop them before it
// judges or stores anything: command | kCapsLock has to be stored as plain command.
constexpr quint64 kCapsLock = 0x10000;
constexpr quint64 kNumLock = 0x200000;
// The refusal texts are spelled out here and compared word for word with errorText(), so rewording
// one in the recorder fails these rows.
const QString kNeedsModifier = QStringLiteral("Shortcut must include modifier keys (Super, Ctrl, Alt, or Shift)");
const QString kSystem = QStringLiteral("This combination conflicts with system shortcuts");
const QString kEscape = QStringLiteral("Escape key shortcuts are not recommended");

} // namespace

class TestTutorialShortcut : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and before each row of rules(), so no row sees
    // what an earlier one saved.
    void init();
    void rules_data();
    void rules();
    void refusalKeepsTheEarlierCombination();
    void nextStoresTheRecordedCombination();
    void nextWithoutACaptureKeepsTheStoredShortcut();
    void clearShowsTheStoredShortcutAgain();
    void leavingThePhaseEndsTheCapture();

private:
    // The caller owns the recorder, which is wired up but not yet capturing. It holds the address
    // of m_timer, so it must not outlive this object.
    std::unique_ptr<TutorialShortcutRecorder> makeRecorder();

    StateFixture m_fixture;
    AppState *m_state = nullptr;
    ManualCaptureTimer m_timer;
    FakeCapture m_capture;
};

void TestTutorialShortcut::init()
{
    // The old state goes first, then the settings are emptied, and only then is a new state made
    // from them. Several tests compare with defaultCombo() and rely on this fresh start.
    m_fixture.state.reset();
    m_fixture.settings->clear();
    m_state = m_fixture.make();
    // A fresh fake also resets its counters; leavingThePhaseEndsTheCapture() expects exactly one
    // stop.
    m_capture = FakeCapture();
    m_timer = ManualCaptureTimer();
}

std::unique_ptr<TutorialShortcutRecorder> TestTutorialShortcut::makeRecorder()
{
    auto recorder = std::make_unique<TutorialShortcutRecorder>();
    recorder->setBackend(m_capture.backend());
    recorder->setTimer(&m_timer);
    recorder->setState(m_state);
    return recorder;
}

void TestTutorialShortcut::rules_data()
{
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<qulonglong>("flags");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QString>("message"); // empty: accepted
    // What save() must leave in the state for an accepted row. Refused rows carry 0 here, but
    // rules() does not read it for them; it expects the default combination instead.
    QTest::addColumn<qulonglong>("storedModifiers");

    using namespace ModifierFlag;
    // A modifier key pressed by itself is accepted with no flags at all, while Page Up with the
    // same empty flags is refused further down.
    QTest::newRow("lone right Alt") << 61 << qulonglong(0) << QString() << QString() << qulonglong(0);
    QTest::newRow("Super+Page Up") << 116 << qulonglong(command) << QString() << QString() << qulonglong(command);
    QTest::newRow("all four with K") << 40 << qulonglong(control | option | shift | command) << "k" << QString()
                                     << qulonglong(control | option | shift | command);
    QTest::newRow("Super+K with Caps Lock on") << 40 << qulonglong(command | kCapsLock) << "k" << QString()
                                               << qulonglong(command);
    // System combinations match on the exact modifiers: Tab with command is refused below, but
    // adding shift makes it acceptable.
    QTest::newRow("Super+Shift+Tab is no system key") << 48 << qulonglong(command | shift) << QString() << QString()
                                                      << qulonglong(command | shift);
    QTest::newRow("bare letter") << 0 << qulonglong(0) << "a" << kNeedsModifier << qulonglong(0);
    QTest::newRow("Caps Lock with a letter") << 0 << qulonglong(kCapsLock) << "a" << kNeedsModifier << qulonglong(0);
    QTest::newRow("NumLock with a letter") << 0 << qulonglong(kNumLock) << "a" << kNeedsModifier << qulonglong(0);
    // Fn arrives as a flag too, but does not count as one of the required modifiers.
    QTest::newRow("Fn with a letter") << 40 << qulonglong(function) << "k" << kNeedsModifier << qulonglong(0);
    QTest::newRow("Page Up alone") << 116 << qulonglong(0) << QString() << kNeedsModifier << qulonglong(0);
    // The missing modifier is reported before the advice against Escape.
    QTest::newRow("Escape alone") << 53 << qulonglong(0) << QString() << kNeedsModifier << qulonglong(0);
    // Both the system rule and the Escape rule fit here, and the system message wins. The next row
    // shows that NumLock is removed before the match.
    QTest::newRow("Super+Escape") << 53 << qulonglong(command) << QString() << kSystem << qulonglong(0);
    QTest::newRow("Super+Escape with NumLock") << 53 << qulonglong(command | kNumLock) << QString() << kSystem
                                               << qulonglong(0);
    QTest::newRow("Super+Return") << 36 << qulonglong(command) << QString() << kSystem << qulonglong(0);
    QTest::newRow("Super+Tab") << 48 << qulonglong(command) << QString() << kSystem << qulonglong(0);
    // With modifiers that form no system combination, Escape falls through to its own message. It
    // is still a refusal: nothing becomes pending.
    QTest::newRow("Alt+Escape") << 53 << qulonglong(option) << QString() << kEscape << qulonglong(0);
    QTest::newRow("Super+Shift+Escape") << 53 << qulonglong(command | shift) << QString() << kEscape
                                        << qulonglong(0);
    // No test sets a mode-switch shortcut, so this row depends on the one in force right after
    // init().
    QTest::newRow("the mode-switch shortcut")
        << 5 << qulonglong(command | shift) << "g" << QStringLiteral("Already used by the Mode-Switch shortcut")
        << qulonglong(0);
}

void TestTutorialShortcut::rules()
{
    QFETCH(int, keyCode);
    QFETCH(qulonglong, flags);
    QFETCH(QString, characters);
    QFETCH(QString, message);
    QFETCH(qulonglong, storedModifiers);

    auto recorder = makeRecorder();
    recorder->start();
    QVERIFY(recorder->isCapturing());
    // One press settles the capture, whether accepted or refused. No key release and no timer step
    // is needed before the checks below.
    m_capture.press(quint16(keyCode), flags, characters);

    QVERIFY(!recorder->isCapturing());
    QVERIFY(!m_capture.listening());
    QCOMPARE(recorder->errorText(), message);
    QCOMPARE(recorder->hasPending(), message.isEmpty());
    // Called after a refusal as well, to prove that Next then stores nothing.
    recorder->save(); // Next
    if (message.isEmpty()) {
        QCOMPARE(m_state->shortcut().keyCode, quint16(keyCode));
        QCOMPARE(m_state->shortcut().modifiers, quint64(storedModifiers));
        // Even a lone modifier, stored with modifiers 0, must have something to show.
        QVERIFY(!m_state->shortcut().shownKeys().isEmpty());
    } else {
        QCOMPARE(m_state->shortcut(), KeyboardShortcutCombo::defaultCombo());
    }
}

void TestTutorialShortcut::refusalKeepsTheEarlierCombination()
{
    auto recorder = makeRecorder();
    recorder->start();
    m_capture.press(61); // right Alt
    // Taken while the capture is pending but unsaved, so it can only come from the recorder and
    // not from the stored shortcut.
    const QStringList recorded = recorder->shownKeys();

    recorder->start();
    // A second start must begin without an error, so the message checked below is known to come
    // from the refused letter.
    QVERIFY(recorder->errorText().isEmpty());
    m_capture.press(0, 0, QStringLiteral("a"));
    QCOMPARE(recorder->errorText(), kNeedsModifier);
    QVERIFY(recorder->hasPending());
    QCOMPARE(recorder->shownKeys(), recorded);
}

void TestTutorialShortcut::nextStoresTheRecordedCombination()
{
    auto recorder = makeRecorder();
    recorder->start();
    m_capture.press(121, ModifierFlag::control | ModifierFlag::option);
    QCOMPARE(m_state->shortcut(), KeyboardShortcutCombo::defaultCombo()); // not before Next

    recorder->save();
    QCOMPARE(m_state->shortcut().keyCode, quint16(121));
    QCOMPARE(m_state->shortcut().modifiers, ModifierFlag::control | ModifierFlag::option);
    QVERIFY(!recorder->hasPending());
    // Back on this phase later: the stored one, in its normal look.
    auto again = makeRecorder();
    QCOMPARE(again->shownKeys(), m_state->shortcut().shownKeys());
    QVERIFY(!again->hasPending());
}

void TestTutorialShortcut::nextWithoutACaptureKeepsTheStoredShortcut()
{
    // The spy is set up before the recorder, so a change caused by merely attaching the state
    // would be counted too.
    QSignalSpy changed(m_state, &AppState::shortcutChanged);
    auto recorder = makeRecorder();
    // With nothing recorded, the box shows the stored default. The extra parentheses keep the
    // macro from splitting its arguments at the comma inside the braces.
    QCOMPARE(recorder->shownKeys(), (QStringList{QStringLiteral("Super"), QStringLiteral("PageUp")}));
    recorder->save();
    QCOMPARE(changed.size(), 0);
    QCOMPARE(m_state->shortcut(), KeyboardShortcutCombo::defaultCombo());
}

void TestTutorialShortcut::clearShowsTheStoredShortcutAgain()
{
    auto recorder = makeRecorder();
    recorder->start();
    m_capture.press(61);
    QVERIFY(recorder->hasPending());

    recorder->discardPending(); // "Clear shortcut"
    QVERIFY(!recorder->hasPending());
    QVERIFY(recorder->errorText().isEmpty());
    QCOMPARE(recorder->shownKeys(), KeyboardShortcutCombo::defaultCombo().shownKeys());
    // Next after Clear must find nothing to store; otherwise the discarded right Alt would replace
    // the default.
    recorder->save();
    QCOMPARE(m_state->shortcut(), KeyboardShortcutCombo::defaultCombo());
}

void TestTutorialShortcut::leavingThePhaseEndsTheCapture()
{
    auto recorder = makeRecorder();
    recorder->start();
    QVERIFY(m_capture.listening());
    m_timer.advance(5s);
    // Destroying the recorder in mid-capture has to stop the backend, since no key press or
    // time-out has ended it.
    recorder.reset(); // Next, Skip, Back or leaving the step
    QVERIFY(!m_capture.listening());
    QCOMPARE(m_capture.stops, 1);
    // The timer outlives the recorder, so a callback left behind would run here on a destroyed
    // object.
    m_timer.advance(10s); // the time-out finds nothing to end
}

// The recorder is tested without a GUI application, so no display is needed. The moc include below
// is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTutorialShortcut)
#include "tst_tutorialshortcut.moc"
