/*
 * Plays real key sequences and checks who receives them while a shortcut is being recorded. The
 * hotkey service listens with its default shortcuts, a witness process records the presses that
 * reach it, and the capture handler collects its events as text. During a capture only the handler
 * may see the keys; after stop() they must reach the service and the witness again. A last case
 * stops the service and records through a focused window of the test itself.
 */
#include "CallbackRecorder.h"
#include "Services/Dictation/HotkeyService.h"
#include "Services/Dictation/KeyCapture.h"
#include "UserKeyboard.h"
#include "WitnessProcess.h"

#include <QWidget>
#include <QtTest>

namespace {

QString describe(const ShortcutKeyEvent &event)
{
    // The modifier flags are printed in hexadecimal, so "40/100000/k" reads as key code 40, flags
    // 0x100000 and the character k. The characters are substituted last, so a percent sign in them
    // is not taken for a placeholder.
    return QStringLiteral("%1/%2/%3").arg(event.keyCode).arg(event.modifierFlags, 0, 16).arg(event.charactersIgnoringModifiers);
}

} // namespace

// Recording a new shortcut: what the handler receives for each key sequence,
// and that nothing else acts on those keys meanwhile.
class KeyCaptureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_witness.start(), qPrintable(m_witness.log())); }

    void init()
    {
        auto *service = HotkeyService::shared();
        service->setListenerFactory(&GlobalKeyListener::create);
        recordHotkeyCallbacks(service, &m_calls);
        // With this answer the service may act on Escape, so the "escape" row also shows that a
        // running capture keeps that key from cancelling.
        service->onEscapeShouldCancel = [] { return true; };
        service->start(KeyboardShortcutCombo::defaultCombo(), KeyboardShortcutCombo::modeSwitchDefault(),
                       KeyboardShortcutCombo::rePasteDefault());
        QVERIFY(service->isListening());
        m_captured.clear();
        m_witness.clearRecords();
    }

    void cleanup()
    {
        // The capture ends before the service stops. This also runs after a test that failed
        // halfway, so a held keyboard does not carry over into the next test.
        KeyCapture::stop(m_token);
        m_token.reset();
        HotkeyService::shared()->stop();
    }

    void capturesKeySequences_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("captured");

        QTest::newRow("push-to-talk combination")
            << QStringList{"press Super_L", "press Prior", "release Prior", "release Super_L"}
            << QStringList{"116/100000/PageUp"};
        // A modifier alone is reported only when it is released, with no flags and no characters,
        // hence "61/0/".
        QTest::newRow("lone right alt tap")
            << QStringList{"press Alt_R", "release Alt_R"} << QStringList{"61/0/"};
        // Its twin went up first (xdotool presses both): the right key was
        // the last one down and goes up alone.
        QTest::newRow("right alt, left alt let go first")
            << QStringList{"press Alt_L", "press Alt_R", "release Alt_L", "release Alt_R"} << QStringList{"61/0/"};
        QTest::newRow("right super, left super let go first")
            << QStringList{"press Super_L", "press Super_R", "release Super_L", "release Super_R"}
            << QStringList{"54/0/"};
        // The presses are those of the row for the right alt above, only the release order
        // differs: the right key goes up while its twin is still down, so nothing is reported.
        QTest::newRow("right alt let go while left alt is held")
            << QStringList{"press Alt_L", "press Alt_R", "release Alt_R", "release Alt_L"} << QStringList{};
        // One event covers the whole combination. Letting go of the modifier afterwards must not
        // count as a tap of its own.
        QTest::newRow("command and K, then command released")
            << QStringList{"press Super_L", "press k", "release k", "release Super_L"} << QStringList{"40/100000/k"};
        QTest::newRow("right super tapped with shift held")
            << QStringList{"press Shift_L", "press Super_R", "release Super_R", "release Shift_L"} << QStringList{};
        QTest::newRow("two modifiers pressed and released")
            << QStringList{"press Super_L", "press Shift_L", "release Shift_L", "release Super_L"} << QStringList{};
        QTest::newRow("escape") << QStringList{"press Escape", "release Escape"} << QStringList{"53/0/Esc"};
        QTest::newRow("plain key") << QStringList{"press F5", "release F5"} << QStringList{"96/0/F5"};
    }

    void capturesKeySequences()
    {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, captured);
        m_token = KeyCapture::start([this](const ShortcutKeyEvent &event) { m_captured.append(describe(event)); });
        play(actions); // at once: the capture holds the keyboard when start() returns
        QTRY_COMPARE(m_captured, captured);
        // For rows that expect nothing, the comparison above succeeds at once. This wait gives a
        // late or duplicate event time to arrive before the second comparison.
        QTest::qWait(300);
        QCOMPARE(m_captured, captured);
        QVERIFY2(m_calls.isEmpty(), qPrintable(m_calls.join(','))); // no recording, no cancel
        QVERIFY2(m_witness.presses().isEmpty(), qPrintable(m_witness.log()));
    }

    void stoppingGivesTheKeysBack()
    {
        m_token = KeyCapture::start([this](const ShortcutKeyEvent &event) { m_captured.append(describe(event)); });
        UserKeyboard other;
        // Only one client can hold the keyboard grab, so a failed attempt here proves that the
        // capture has it. A grab that did succeed is released before the check, because QVERIFY2
        // leaves the function on failure.
        const bool otherTookTheKeyboard = other.grabKeyboard();
        if (otherTookTheKeyboard)
            other.ungrabKeyboard();
        QVERIFY2(!otherTookTheKeyboard, "the capture did not hold the keyboard when it began");
        KeyCapture::stop(m_token);
        KeyCapture::stop(m_token); // a second stop does nothing more
        KeyCapture::stop(nullptr);
        QVERIFY2(other.grabKeyboard(), "the capture still held the keyboard after it ended");
        other.ungrabKeyboard();
        // The first four actions are the push-to-talk shortcut and must give one "down" and one
        // "up". The plain x belongs to no shortcut here and has to arrive at the witness, while
        // the old handler stays silent.
        play({"press Super_L", "press Prior", "release Prior", "release Super_L", "press x", "release x"});
        QTRY_COMPARE(m_calls, (QStringList{"down", "up"}));
        QTRY_VERIFY(!m_witness.presses().isEmpty());
        QVERIFY(m_captured.isEmpty());
    }

    // Without the full listener only Orvel's own window records.
    void ownWindowRecordsWithoutTheGlobalListener()
    {
        auto *service = HotkeyService::shared();
        service->stop();
        QWidget window;
        window.setGeometry(50, 50, 200, 100);
        window.show();
        window.activateWindow();
        // Without the global listener the keys arrive through the window's own focus, so it must
        // be active before the capture starts and the keys are played.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        m_token = KeyCapture::start([this](const ShortcutKeyEvent &event) { m_captured.append(describe(event)); });
        play({"press Control_L", "press j", "release j", "release Control_L", "press Alt_R", "release Alt_R"});
        QTRY_COMPARE(m_captured, (QStringList{"38/40000/j", "61/0/"}));
        KeyCapture::stop(m_token);
        m_witness.send(QStringLiteral("focus"));
    }

private:
    void play(const QStringList &actions)
    {
        UserKeyboard user;
        for (const QString &action : actions) {
            // Everything after the first space is the key name. An action that does not start with
            // "press" is played as a release.
            const QString key = action.section(QLatin1Char(' '), 1);
            if (action.startsWith(QLatin1String("press")))
                user.press(key);
            else
                user.release(key);
            // qWait() runs the event loop, so each key can be handled before the next one is sent
            // and the order of the sequence is kept.
            QTest::qWait(20);
        }
    }

    WitnessProcess m_witness;
    std::shared_ptr<KeyCapture::Token> m_token;
    QStringList m_captured;
    QStringList m_calls;
};

// One test shows a QWidget, which needs the full application object that the GUI-less variant does
// not create.
QTEST_MAIN(KeyCaptureTest)
#include "tst_key_capture.moc"
