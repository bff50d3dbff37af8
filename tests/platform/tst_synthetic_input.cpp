/*
 * Sends keys, text and mouse actions through the shared SyntheticInput and checks them from
 * outside, by what a witness window in another process reports. One witness serves the whole run,
 * and init() empties its editor and records before each test, so expected texts are complete
 * contents and expected counts start from zero. Sending and arriving are separate: a true result
 * is checked at once, while the witness's reports are waited for.
 */
#include "Models/KeyboardShortcutCombo.h"
#include "Platform/SyntheticInput.h"
#include "Platform/x11/X11Support.h"
#include "UserKeyboard.h"
#include "WitnessProcess.h"

#include <QtTest>

using namespace std::chrono_literals;

// Synthetic keys and mouse reach the focused window exactly as sent.
class SyntheticInputTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(SyntheticInput::shared().isAvailable());
        QVERIFY2(m_witness.start(), qPrintable(m_witness.log()));
    }

    void init()
    {
        // The order matters: the editor is emptied first, its empty text is awaited, and the
        // records go last, so that events left from the previous test are dropped with them.
        QVERIFY(m_witness.clearEditor());
        // The answer to the clear and the new text are separate lines, so the first does not prove
        // that the second has arrived.
        QTRY_VERIFY(m_witness.text().isEmpty());
        m_witness.clearRecords();
    }

    void typesAnyTextExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("Hello, World! 42 #tags & (more) ~/path");
        QTest::newRow("e acute") << QStringLiteral("\u00e9");
        QTest::newRow("accents") << QStringLiteral("na\u00efve caf\u00e9");
        QTest::newRow("emoji") << QStringLiteral("ok \U0001F600\U0001F44D");
        QTest::newRow("cjk") << QStringLiteral("\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8");
        QTest::newRow("combining accent") << QStringLiteral("e\u0301a\u0300");
        QTest::newRow("lines and tab") << QStringLiteral("one\ntwo\tthree");
        // More distinct characters than there are free keycodes: bound
        // keycodes are reused without mixing characters up.
        QTest::newRow("many distinct") << QStringLiteral(
            "\u0391\u0392\u0393\u0394\u0395\u0396\u0397\u0398\u0399\u039a\u039b\u039c\u039d\u039e\u039f"
            "\u03a0\u03a1\u03a3\u03a4\u03a5\u03a6\u03a7\u03a8\u03a9\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6");
    }

    void typesAnyTextExactly()
    {
        QFETCH(QString, text);
        // True says that the text was sent; the wait below shows that it arrived, character for
        // character.
        QVERIFY(SyntheticInput::shared().typeText(text));
        QTRY_COMPARE_WITH_TIMEOUT(m_witness.text(), text, 10000);
    }

    // The focused program is busy while Orvel types more distinct characters
    // than there are free keycodes: it reads the keys late, and still gets
    // each with the character it was typed for.
    void busyProgramGetsEveryCharacter()
    {
        const QString text = QStringLiteral(
            "\u0391\u0392\u0393\u0394\u0395\u0396\u0397\u0398\u0399\u039a\u039b\u039c\u039d\u039e\u039f"
            "\u03a0\u03a1\u03a3\u03a4\u03a5\u03a6\u03a7\u03a8\u03a9\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6");
        m_witness.send(QStringLiteral("stall 500"));
        // Typing begins once the witness says it is stalling. Before that it could still read keys
        // promptly, and the late reading would go untested.
        QTRY_VERIFY(m_witness.log().contains(QStringLiteral("stalling")));
        QVERIFY(SyntheticInput::shared().typeText(text));
        QTRY_COMPARE_WITH_TIMEOUT(m_witness.text(), text, 10000);
    }

    // Orvel's key listener holds the keyboard while a shortcut key is down
    // and lets go for each burst of typing. Should it not let go, keys sent
    // would go to it and be lost: nothing is typed, and the caller is told,
    // so that it keeps the text.
    void nothingIsTypedWhileTheKeyboardIsNotLetGo()
    {
        // Answers false to a request to pause and true to a request to resume, so the keyboard
        // counts as not let go.
        X11::KeyboardHoldPause::setHandler([](bool pause) { return !pause; });
        const bool typed = SyntheticInput::shared().typeText(QStringLiteral("lost"));
        const bool pressed = SyntheticInput::shared().pressKey(0, 0); // "a"
        // Taken away before the checks: a failing QVERIFY returns at once and would leave the
        // refusing handler in place for later tests.
        X11::KeyboardHoldPause::setHandler({});
        QVERIFY(!typed);
        QVERIFY(!pressed);
        // Typed afterwards, alone in the window: nothing went out before.
        QVERIFY(SyntheticInput::shared().typeText(QStringLiteral("kept")));
        QTRY_COMPARE(m_witness.text(), QStringLiteral("kept"));
    }

    void heldUserModifierDoesNotChangeTyping()
    {
        // Both modifiers stay down through the typing. If they reached the witness with the keys,
        // "abc" would come out as capitals or as shortcuts.
        UserKeyboard user;
        user.press(QStringLiteral("Shift_L"));
        user.press(QStringLiteral("Control_L"));
        QVERIFY(SyntheticInput::shared().typeText(QStringLiteral("abc")));
        QTRY_COMPARE(m_witness.text(), QStringLiteral("abc"));
        user.release(QStringLiteral("Control_L"));
        user.release(QStringLiteral("Shift_L"));
    }

    void pressKeyMapsCommandToControl()
    {
        QVERIFY(SyntheticInput::shared().pressKey(0, ModifierFlag::command)); // A
        // Looks the key up by its keysym, since the press of Control may be recorded as well. No
        // value means that it has not arrived yet.
        auto pressOfA = [this]() -> std::optional<WitnessProcess::Key> {
            for (const auto &key : m_witness.presses()) {
                if (key.keysym == 'a')
                    return key;
            }
            return std::nullopt;
        };
        QTRY_VERIFY(pressOfA());
        // An exact comparison: Control and no other modifier with it.
        QCOMPARE(pressOfA()->modifiers, quint32(Qt::ControlModifier));
    }

    void pressKeyWithShiftTypesCapital()
    {
        QVERIFY(SyntheticInput::shared().pressKey(0, ModifierFlag::shift, 20ms));
        QTRY_COMPARE(m_witness.text(), QStringLiteral("A"));
        QVERIFY(SyntheticInput::shared().pressKey(49, 0)); // Space
        QVERIFY(SyntheticInput::shared().pressKey(36, 0)); // Return
        // The editor is not emptied in between, so the text grows from "A" by a space and a line
        // break.
        QTRY_COMPARE(m_witness.text(), QStringLiteral("A \n"));
    }

    void backspacesDeleteThatMany()
    {
        QVERIFY(SyntheticInput::shared().typeText(QStringLiteral("abcdef")));
        QTRY_COMPARE(m_witness.text(), QStringLiteral("abcdef"));
        // Four presses on six letters leave the first two.
        for (int i = 0; i < 4; ++i)
            QVERIFY(SyntheticInput::shared().pressKey(51, 0));
        QTRY_COMPARE(m_witness.text(), QStringLiteral("ab"));
    }

    void unknownKeyCodeIsRefused() { QVERIFY(!SyntheticInput::shared().pressKey(63, 0)); } // Fn has no X key

    void mouseMovesAndClicks()
    {
        auto &input = SyntheticInput::shared();
        QVERIFY(input.moveMouse(QPointF(250, 260)));
        // The move is checked by asking for the pointer, not through the witness.
        QCOMPARE(input.pointerPosition(), std::optional<QPointF>(QPointF(250, 260)));

        QVERIFY(input.click(QPointF(300, 310), SyntheticInput::MouseButton::left, 2));
        // The witness reports the event, the button as Qt numbers it (1 left, 2 right, 4 middle)
        // and the position.
        QTRY_VERIFY(m_witness.mouse().contains(QStringLiteral("double 1 300 310")));
        QTRY_COMPARE(m_witness.mouse().filter(QStringLiteral("release 1 300 310")).size(), 2);

        m_witness.clearRecords();
        // Without a point the click happens where the pointer already is, at 300, 310.
        QVERIFY(input.click(std::nullopt, SyntheticInput::MouseButton::right, 1));
        QTRY_VERIFY(m_witness.mouse().contains(QStringLiteral("release 2 300 310")));
        m_witness.clearRecords();
        QVERIFY(input.click(QPointF(320, 320), SyntheticInput::MouseButton::middle, 0)); // sends nothing
        // Landing at 300, 310 and not 320, 320 shows that the click with count 0 did not even move
        // the pointer.
        QVERIFY(input.click(std::nullopt, SyntheticInput::MouseButton::middle, 1));
        QTRY_VERIFY(m_witness.mouse().contains(QStringLiteral("release 4 300 310")));
        // One press in all: the click with count 0 added none.
        QCOMPARE(m_witness.mouse().filter(QStringLiteral("press")).size(), 1);
    }

    void dragMovesWithTheButtonDown()
    {
        QVERIFY(SyntheticInput::shared().drag(QPointF(200, 200), QPointF(400, 300), 0.1));
        // The release ends the drag, so once it is reported the press and the moves before it are
        // in the records too.
        QTRY_VERIFY2(m_witness.mouse().contains(QStringLiteral("release 1 400 300")), qPrintable(m_witness.log()));
        const QStringList mouse = m_witness.mouse();
        QCOMPARE(mouse.filter(QStringLiteral("press 1 200 200")).size(), 1);
        // At least six moves show that the pointer travelled in steps and did not jump to the end.
        const qsizetype moves = mouse.filter(QStringLiteral("move")).size();
        QVERIFY2(moves >= 6, qPrintable(mouse.join(QLatin1Char('|'))));
    }

    // The second keyboard plays the other program. The check before the grab and the one after it
    // show that the answer follows the grab and does not stick.
    void keyboardHeldByAnotherProgramIsNoticed()
    {
        QVERIFY(!SyntheticInput::shared().isKeyboardHeldElsewhere());
        UserKeyboard other;
        QVERIFY(other.grabKeyboard());
        QVERIFY(SyntheticInput::shared().isKeyboardHeldElsewhere());
        other.ungrabKeyboard();
        QVERIFY(!SyntheticInput::shared().isKeyboardHeldElsewhere());
    }

private:
    WitnessProcess m_witness;
};

QTEST_MAIN(SyntheticInputTest)
#include "tst_synthetic_input.moc"
