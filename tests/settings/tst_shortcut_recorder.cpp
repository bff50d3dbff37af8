/*
 * Drives a ShortcutRecorder through whole captures with a hand-fed key source and a hand-moved
 * timer, and checks what it shows, reports and stores. init() renews the state, the capture and
 * the timer before each test, and makeRecorder() wires a recorder to them. A typical test calls
 * start(), feeds a press, then looks at isCapturing(), errorText(), shownKeys() and the AppState.
 * An accepted press stays pending until save(), unless setStoreOnAccept(true) has it written at
 * once. Recorders are locals of the tests, so they are gone before init() replaces the objects
 * they point to.
 */
#include "FakeKeyCapture.h"
#include "ManualCaptureTimer.h"
#include "StateFixture.h"
#include "Views/Onboarding/TutorialShortcutRecorder.h"
#include "Views/Settings/ShortcutRecorder.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Compared word for word, so a change to the message in the rules has to be made here as well.
const QString kNeedsModifier = QStringLiteral("Regular keys need a modifier (Super, Ctrl, Alt, or Shift)");

} // namespace

// A capture box: listening, accepting, refusing, saving and giving up.
class ShortcutRecorderTest : public QObject
{
    Q_OBJECT

private:
    StateFixture m_fixture;
    // Borrowed from m_fixture. It is stale between the reset in init() and the call to make() that
    // follows.
    AppState *m_state = nullptr;
    ManualCaptureTimer m_timer;
    FakeCapture m_capture;

    // Without a capture argument the recorder listens through m_capture. A test with two boxes
    // passes a second FakeCapture for one of them, so that a press reaches one recorder and not
    // the other. The recorder keeps pointers to the capture and the timer, so both must outlive
    // it.
    std::unique_ptr<ShortcutRecorder> makeRecorder(ShortcutRecorder::Slot slot, FakeCapture *capture = nullptr)
    {
        auto recorder = std::make_unique<ShortcutRecorder>();
        recorder->setBackend((capture ? capture : &m_capture)->backend());
        recorder->setTimer(&m_timer);
        recorder->setSlot(slot);
        recorder->setState(m_state);
        return recorder;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees a
    // shortcut stored by the one before it.
    void init()
    {
        // The old state goes first, so that no state from the previous test is alive while the
        // settings are emptied. make() then builds a state with the default shortcuts.
        m_fixture.state.reset();
        m_fixture.settings->clear();
        m_state = m_fixture.make();
        m_capture = FakeCapture();
        m_timer = ManualCaptureTimer();
    }

    void acceptedKeyWaitsForSave()
    {
        auto recorder = makeRecorder(ShortcutRecorder::Slot::PushToTalk);
        // With nothing pending the box shows the stored shortcut, here the default. The extra
        // parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(recorder->shownKeys(), (QStringList{"Super", "PageUp"}));
        QSignalSpy stored(m_state, &AppState::shortcutChanged);
        recorder->start();
        QVERIFY(recorder->isCapturing());
        QVERIFY(m_capture.listening());
        // The flags hold Super plus the extra bit 0x10000. The bit is dropped when the combination
        // is built, which is why the stored modifiers below equal command alone.
        m_capture.press(40, ModifierFlag::command | 0x10000, QStringLiteral("k"));

        QVERIFY(!recorder->isCapturing());
        QVERIFY(!m_capture.listening());
        QVERIFY(recorder->hasPending());
        QCOMPARE(recorder->shownKeys(), (QStringList{"Super", "K"}));
        QCOMPARE(recorder->errorText(), QString());
        // Acceptance by itself writes nothing; the change signal comes with save().
        QCOMPARE(stored.count(), 0);

        recorder->save();
        QCOMPARE(stored.count(), 1);
        // The cast gives both sides of QCOMPARE the same type.
        QCOMPARE(m_state->shortcut().keyCode, quint16(40));
        QCOMPARE(m_state->shortcut().modifiers, ModifierFlag::command);
        QVERIFY(!recorder->hasPending());
        QCOMPARE(recorder->shownKeys(), (QStringList{"Super", "K"})); // now the stored one
    }

    // F5 is accepted without a modifier and becomes pending. The second capture then refuses a
    // bare G: it ends and sets the message, but the pending F5 survives and the stored shortcut is
    // still the default.
    void refusalKeepsTheEarlierCombination()
    {
        auto recorder = makeRecorder(ShortcutRecorder::Slot::PushToTalk);
        recorder->start();
        m_capture.press(96, 0, QStringLiteral("F5"));
        QCOMPARE(recorder->shownKeys(), QStringList{"F5"});

        recorder->start();
        m_capture.press(5, 0, QStringLiteral("g"));
        QVERIFY(!recorder->isCapturing());
        QVERIFY(!m_capture.listening());
        QCOMPARE(recorder->errorText(), kNeedsModifier);
        QVERIFY(recorder->hasPending());
        QCOMPARE(recorder->shownKeys(), QStringList{"F5"});
        QCOMPARE(m_state->shortcut(), KeyboardShortcutCombo::defaultCombo());

        recorder->start(); // a new tap clears the message
        QCOMPARE(recorder->errorText(), QString());
    }

    void duplicateIsRefusedWithItsName()
    {
        auto recorder = makeRecorder(ShortcutRecorder::Slot::PushToTalk);
        recorder->start();
        // Super+Shift+V has its modifiers, so the refusal comes from the comparison with the other
        // stored shortcuts, and the message names the one that holds it. Nothing was pending
        // before, so nothing is pending after.
        m_capture.press(9, ModifierFlag::command | ModifierFlag::shift, QStringLiteral("v"));
        QCOMPARE(recorder->errorText(), QStringLiteral("Already used by the Re-paste shortcut"));
        QVERIFY(!recorder->hasPending());
    }

    // Every box, whatever its own rules, leaves the editing keys of Linux
    // applications to them.
    void editingKeysAreRefusedInEveryBox_data()
    {
        // The string picks the setup in the test body: "onboarding" builds the tutorial recorder,
        // "rodaz" uses the mode switch slot with its page rules and immediate storing, and any
        // other value means a plain push-to-talk box.
        QTest::addColumn<QString>("box");
        QTest::newRow("shortcuts page") << QStringLiteral("shortcuts");
        QTest::newRow("Rodaz mode switch") << QStringLiteral("rodaz");
        QTest::newRow("onboarding") << QStringLiteral("onboarding");
    }

    void editingKeysAreRefusedInEveryBox()
    {
        QFETCH(QString, box);
        std::unique_ptr<ShortcutRecorder> recorder;
        if (box == QLatin1String("onboarding")) {
            // The tutorial recorder gets no slot from the test, unlike those from makeRecorder().
            // It is held through the base class, so the same steps run on all three boxes.
            recorder = std::make_unique<TutorialShortcutRecorder>();
            recorder->setBackend(m_capture.backend());
            recorder->setTimer(&m_timer);
            recorder->setState(m_state);
        } else {
            recorder = makeRecorder(box == QLatin1String("rodaz") ? ShortcutRecorder::Slot::ModeSwitch
                                                                  : ShortcutRecorder::Slot::PushToTalk);
        }
        if (box == QLatin1String("rodaz")) {
            recorder->setRules(ShortcutRecorder::Rules::ModeSwitchPage);
            recorder->setStoreOnAccept(true);
        }
        // Attached before the first start(), so the count of 0 below covers both refused presses.
        QSignalSpy accepted(recorder.get(), &ShortcutRecorder::accepted);

        recorder->start();
        m_capture.press(9, ModifierFlag::control, QStringLiteral("v"));
        QCOMPARE(recorder->errorText(),
                 QStringLiteral("Ctrl + V is Paste in Linux applications; choose a combination they do not use"));
        recorder->start();
        m_capture.press(9, ModifierFlag::control | ModifierFlag::shift, QStringLiteral("v"));
        QCOMPARE(recorder->errorText(),
                 QStringLiteral("Ctrl + Shift + V is Paste in terminals; choose a combination they do not use"));
        QVERIFY(!recorder->isCapturing());
        QVERIFY(!recorder->hasPending());
        QCOMPARE(accepted.count(), 0);
        // Both stored values are checked because the boxes write to different slots.
        QCOMPARE(m_state->modeSwitchShortcut(), KeyboardShortcutCombo::modeSwitchDefault());
        QCOMPARE(m_state->shortcut(), KeyboardShortcutCombo::defaultCombo());

        // Alt makes this a different combination from the refused ones. The signal count of 1
        // holds for all three boxes, whether they store at once or leave the combination pending.
        recorder->start(); // Ctrl with another key is fine
        m_capture.press(37, ModifierFlag::control | ModifierFlag::option, QStringLiteral("l"));
        QCOMPARE(recorder->errorText(), QString());
        QCOMPARE(accepted.count(), 1);
    }

    // A capture ends with its box: no key pressed afterwards, anywhere,
    // becomes a shortcut.
    void captureEndsWhenItsBoxLeavesTheScreen_data()
    {
        // Each row supplies one way for the box to leave the screen, as a function given the
        // window, the section and the box inside it.
        QTest::addColumn<std::function<void(QQuickWindow *, QQuickItem *, QQuickItem *)>>("leave");
        using Leave = std::function<void(QQuickWindow *, QQuickItem *, QQuickItem *)>;
        QTest::newRow("box hidden") << Leave([](QQuickWindow *, QQuickItem *, QQuickItem *box) { box->setVisible(false); });
        QTest::newRow("another section: its parent hidden")
            << Leave([](QQuickWindow *, QQuickItem *section, QQuickItem *) { section->setVisible(false); });
        QTest::newRow("box destroyed") << Leave([](QQuickWindow *, QQuickItem *, QQuickItem *box) { delete box; });
        QTest::newRow("section destroyed")
            << Leave([](QQuickWindow *, QQuickItem *section, QQuickItem *) { delete section; });
        // This clears the visual parent only. The section is still a QObject child of the content
        // item, so the window deletes it at the end of the test.
        QTest::newRow("taken out of the window")
            << Leave([](QQuickWindow *, QQuickItem *section, QQuickItem *) { section->setParentItem(nullptr); });
        QTest::newRow("window hidden") << Leave([](QQuickWindow *window, QQuickItem *, QQuickItem *) { window->hide(); });
    }

    void captureEndsWhenItsBoxLeavesTheScreen()
    {
        // The commas of this type lie inside the parentheses of the signature, so the macro still
        // sees two arguments.
        QFETCH(std::function<void(QQuickWindow *, QQuickItem *, QQuickItem *)>, leave);
        QQuickWindow window;
        auto *section = new QQuickItem(window.contentItem());
        auto *box = new QQuickItem(section);
        window.show();
        // The box has to be really on screen before the capture starts; otherwise the later checks
        // could pass without the box ever having left.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto recorder = makeRecorder(ShortcutRecorder::Slot::ModeSwitch);
        // With immediate storing, a press that slipped through after the box left would show up in
        // the stored shortcut.
        recorder->setStoreOnAccept(true);
        recorder->setBox(box);
        recorder->start();
        QVERIFY(m_capture.listening());
        section->setVisible(true); // changes that keep the box on screen change nothing
        QVERIFY(recorder->isCapturing());

        leave(&window, section, box);
        QVERIFY(!recorder->isCapturing());
        QVERIFY(!m_capture.listening());
        // Super+V has a modifier and is not one of the refused editing keys, so the unchanged
        // value below comes from the ended capture and not from a rule.
        m_capture.press(9, ModifierFlag::command, QStringLiteral("v"));
        QCOMPARE(m_state->modeSwitchShortcut(), KeyboardShortcutCombo::modeSwitchDefault());
        QVERIFY(!recorder->hasPending());
    }

    void eachBoxKeepsItsOwnMessage()
    {
        // Declared before the recorders and so destroyed after them, since a recorder stops its
        // capture when it is destroyed.
        FakeCapture modeCapture;
        auto ptt = makeRecorder(ShortcutRecorder::Slot::PushToTalk);
        auto mode = makeRecorder(ShortcutRecorder::Slot::ModeSwitch, &modeCapture);

        ptt->start();
        m_capture.press(53, ModifierFlag::command);
        QCOMPARE(ptt->errorText(), QStringLiteral("Escape key shortcuts are not recommended"));

        mode->start();
        // The Escape refusal had already ended this capture; starting the other box is not what
        // stopped it.
        QVERIFY(!ptt->isCapturing());
        modeCapture.press(5, 0, QStringLiteral("g"));
        QCOMPARE(mode->errorText(), kNeedsModifier);
        QCOMPARE(ptt->errorText(), QStringLiteral("Escape key shortcuts are not recommended"));

        // Starting again clears the message of this box alone, and the accepted press leaves the
        // other box's refusal in place.
        mode->start();
        modeCapture.press(46, ModifierFlag::command | ModifierFlag::option, QStringLiteral("m"));
        QCOMPARE(mode->errorText(), QString());
        QCOMPARE(ptt->errorText(), QStringLiteral("Escape key shortcuts are not recommended"));

        mode->save();
        QCOMPARE(m_state->modeSwitchShortcut().keyCode, quint16(46));
        QCOMPARE(m_state->shortcut(), KeyboardShortcutCombo::defaultCombo());
    }

    // Two recorders with separate captures do not stop each other: both listen until a press, the
    // time-out or their own end.
    void startingOneBoxLeavesTheOtherListening()
    {
        FakeCapture modeCapture;
        auto ptt = makeRecorder(ShortcutRecorder::Slot::PushToTalk);
        auto mode = makeRecorder(ShortcutRecorder::Slot::ModeSwitch, &modeCapture);
        ptt->start();
        mode->start();
        QVERIFY(ptt->isCapturing());
        QVERIFY(mode->isCapturing());
        QVERIFY(m_capture.listening());
    }

    // The limit is exact: at 9999 ms the box still listens, and one more millisecond brings it to
    // 10 s and ends it. A time-out sets no message and keeps the F5 accepted earlier.
    void silentCaptureEndsAfterTenSeconds()
    {
        auto recorder = makeRecorder(ShortcutRecorder::Slot::PushToTalk);
        recorder->start();
        m_capture.press(96, 0, QStringLiteral("F5"));
        recorder->start();
        m_timer.advance(9999ms);
        QVERIFY(recorder->isCapturing());
        m_timer.advance(1ms);
        QVERIFY(!recorder->isCapturing());
        QVERIFY(!m_capture.listening());
        QCOMPARE(recorder->errorText(), QString());
        QCOMPARE(recorder->shownKeys(), QStringList{"F5"}); // pending stays
    }

    // The first capture would time out at 10 s and the second, started at 8 s, at 18 s. At 8 + 2 =
    // 10 s the old time-out must not end the new capture; at 10 + 8 = 18 s its own does.
    void olderTimeOutLeavesANewerCaptureAlone()
    {
        auto recorder = makeRecorder(ShortcutRecorder::Slot::PushToTalk);
        recorder->start();
        m_timer.advance(8s);
        recorder->start();
        QCOMPARE(m_capture.stops, 1); // the earlier capture was stopped first
        m_timer.advance(2s);
        QVERIFY(recorder->isCapturing());
        QVERIFY(m_capture.listening());
        m_timer.advance(8s);
        QVERIFY(!recorder->isCapturing());
        QVERIFY(!m_capture.listening());
    }

    void onePressIsHandledOnce()
    {
        auto recorder = makeRecorder(ShortcutRecorder::Slot::PushToTalk);
        recorder->start();
        // A copy, so it can be called again after the first event has ended the capture. Were the
        // second event handled, the bare G would set the missing-modifier message.
        const auto handler = m_capture.handler;
        handler(ShortcutKeyEvent{40, ModifierFlag::command, QStringLiteral("k")});
        handler(ShortcutKeyEvent{5, 0, QStringLiteral("g")}); // late copy by the second road
        QCOMPARE(recorder->errorText(), QString());
        QCOMPARE(recorder->shownKeys(), (QStringList{"Super", "K"}));
    }

    // Discarding drops the pending F5 and falls back to the stored shortcut. It neither ends the
    // running capture nor writes to the state.
    void discardShowsTheStoredShortcutAgain()
    {
        auto recorder = makeRecorder(ShortcutRecorder::Slot::PushToTalk);
        recorder->start();
        m_capture.press(96, 0, QStringLiteral("F5"));
        recorder->start();
        QSignalSpy stored(m_state, &AppState::shortcutChanged);
        recorder->discardPending();
        QVERIFY(!recorder->hasPending());
        QVERIFY(recorder->isCapturing()); // listening goes on
        QCOMPARE(recorder->shownKeys(), (QStringList{"Super", "PageUp"}));
        QCOMPARE(stored.count(), 0);
    }

    void goingAwayStopsTheCapture()
    {
        auto recorder = makeRecorder(ShortcutRecorder::Slot::ModeSwitch);
        recorder->start();
        QVERIFY(m_capture.listening());
        // Destroying the recorder has to stop the backend too, or the handler would outlive the
        // object it reports to.
        recorder.reset();
        QVERIFY(!m_capture.listening());
        m_timer.advance(10s); // the time-out of a gone box does nothing
    }

    void shownKeysFollowTheStoredValue()
    {
        auto recorder = makeRecorder(ShortcutRecorder::Slot::ModeSwitch);
        QSignalSpy shown(recorder.get(), &ShortcutRecorder::shownKeysChanged);
        // The stored label holds the Option sign, while the box shows "Right Alt": shownKeys()
        // puts the stored labels into Linux names.
        m_state->setModeSwitchShortcut(KeyboardShortcutCombo{61, 0, {QStringLiteral("Right \u2325")}});
        // At least one signal is asked for, since the number sent per change is not part of the
        // contract.
        QVERIFY(shown.count() >= 1);
        QCOMPARE(recorder->shownKeys(), QStringList{"Right Alt"});
    }

    void storeOnAcceptWritesAtOnce()
    {
        auto recorder = makeRecorder(ShortcutRecorder::Slot::ModeSwitch);
        recorder->setRules(ShortcutRecorder::Rules::ModeSwitchPage);
        recorder->setStoreOnAccept(true);
        recorder->start();
        // F5 alone passes the shortcuts page rules but not these, and the message differs as well.
        m_capture.press(96, 0, QStringLiteral("F5"));
        QCOMPARE(recorder->errorText(), QStringLiteral("Shortcut must include a modifier key"));
        recorder->start();
        m_capture.press(46, ModifierFlag::command | ModifierFlag::option, QStringLiteral("m"));
        // There is no save() call here: the accepted press is already in the state.
        QCOMPARE(m_state->modeSwitchShortcut().keyCode, quint16(46));
        QCOMPARE(m_state->modeSwitchShortcut().modifiers, ModifierFlag::command | ModifierFlag::option);
        QCOMPARE(recorder->shownKeys(), (QStringList{"Alt", "Super", "M"}));
    }
};

// The window test needs a GUI application object. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(ShortcutRecorderTest)
#include "tst_shortcut_recorder.moc"
