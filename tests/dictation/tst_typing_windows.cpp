#include "Platform/x11/XTestSyntheticInput.h"
#include "Services/Dictation/TextInjectionService.h"
#include "UserKeyboard.h"
#include "WitnessProcess.h"

#include <QtTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using Toolkit = WitnessProcess::Toolkit;

namespace {

// Hindi with the danda, accented Latin, an emoji and the ellipsis: few
// enough characters outside the layout for one binding of spare keycodes.
const QString kShortSample = QStringLiteral("\u2026postpone \u0915\u0930 \u0926\u094b\u0964 Caf\u00e9 \U0001F600 done");
// More characters outside the layout than the display has spare keycodes
// (19 under Xvfb): typed in several stretches, the keycodes bound anew
// between two.
const QString kLongSample = QStringLiteral(
    "\u092e\u0948\u0902 \u0915\u0932 \u0938\u0941\u092c\u0939 \u0926\u0938 \u092c\u091c\u0947 "
    "\u0911\u092b\u093f\u0938 \u091c\u093e\u090a\u0901\u0917\u093e \u0914\u0930 \u092b\u093f\u0930 "
    "\u0936\u093e\u092e \u0915\u094b \u0918\u0930 \u0935\u093e\u092a\u0938 \u0906\u090a\u0901\u0917\u093e\u0964 "
    "\u00c7a va? Tr\u00e8s bien. \u00dcberm\u00e4\u00dfig gr\u00f6\u00dfer. \U0001F600");

// The keycodes that carry no keysym (those Orvel may bind).
QList<int> emptyKeycodes()
{
    QList<int> empty;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return empty;
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(display, &min, &max);
    KeySym *syms = XGetKeyboardMapping(display, KeyCode(min), max - min + 1, &per);
    for (int keycode = min; keycode <= max && syms; ++keycode) {
        bool none = true;
        for (int column = 0; column < per; ++column)
            none = none && syms[(keycode - min) * per + column] == NoSymbol;
        if (none)
            empty.append(keycode);
    }
    if (syms)
        XFree(syms);
    XCloseDisplay(display);
    return empty;
}

// Another client takes every keycode that was free (Orvel's bindings too),
// as a program with a keymap of its own might, and leaves them free again.
class SpareKeycodesTaken
{
public:
    explicit SpareKeycodesTaken(const QList<int> &keycodes)
        : m_display(XOpenDisplay(nullptr))
        , m_taken(keycodes)
    {
        if (!m_display)
            return;
        KeySym f35 = XK_F35;
        for (int keycode : std::as_const(m_taken))
            XChangeKeyboardMapping(m_display, keycode, 1, &f35, 1);
        XSync(m_display, False);
    }
    ~SpareKeycodesTaken()
    {
        if (!m_display)
            return;
        KeySym none = NoSymbol;
        for (int keycode : std::as_const(m_taken))
            XChangeKeyboardMapping(m_display, keycode, 1, &none, 1);
        XCloseDisplay(m_display);
    }

private:
    Display *m_display;
    QList<int> m_taken;
};

} // namespace

// Dictated text typed at the cursor arrives exactly in windows of every
// toolkit, characters outside the keyboard layout included: Qt answers the
// pings that tell Orvel it has read the keys, Tk answers none and looks a
// key's keysym up as it reads it. Where a text cannot be typed exactly,
// nothing is typed and the caller is told (it then keeps the text for the
// user, see tst_recordingcoordinator).
class TypingWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_spare = emptyKeycodes(); // before Orvel binds any
        QVERIFY(!m_spare.isEmpty());
    }

    void typedTextArrivesExactly_data()
    {
        QTest::addColumn<Toolkit>("toolkit");
        QTest::addColumn<QString>("text");
        QTest::newRow("Tk, one binding") << Toolkit::tk << kShortSample;
        QTest::newRow("Tk, bound anew between stretches") << Toolkit::tk << kLongSample;
        QTest::newRow("Qt, one binding") << Toolkit::qt << kShortSample;
        QTest::newRow("Qt, bound anew between stretches") << Toolkit::qt << kLongSample;
    }

    // Twenty times in a row, each after the window's last keys: the keys of
    // one text and the next never mix up their keycodes.
    void typedTextArrivesExactly()
    {
        QFETCH(Toolkit, toolkit);
        QFETCH(QString, text);
        WitnessProcess window(toolkit);
        QVERIFY2(window.start(), qPrintable(window.log()));
        for (int run = 1; run <= 20; ++run) {
            QVERIFY(window.clearEditor());
            QTRY_VERIFY(window.text().isEmpty());
            QVERIFY2(TextInjectionService::typeText(text), qPrintable(QStringLiteral("run %1").arg(run)));
            QTRY_VERIFY2(window.text() == text,
                         qPrintable(QStringLiteral("run %1: %2").arg(run).arg(window.text())));
        }
    }

    // No keycode is left to carry a character outside the layout: nothing of
    // the text is typed, and typeText says so.
    void noKeycodeForACharacterTypesNothing()
    {
        WitnessProcess window(Toolkit::qt);
        QVERIFY2(window.start(), qPrintable(window.log()));
        {
            SpareKeycodesTaken taken(m_spare);
            QVERIFY(!TextInjectionService::typeText(QStringLiteral("abc \u0928\u092e\u0938\u094d\u0924\u0947")));
            QTest::qWait(300);
            QCOMPARE(window.text(), QString());
        }
        // Free again: typed as usual.
        QVERIFY(TextInjectionService::typeText(QStringLiteral("abc \u0928\u092e\u0938\u094d\u0924\u0947")));
        QTRY_COMPARE(window.text(), QStringLiteral("abc \u0928\u092e\u0938\u094d\u0924\u0947"));
    }

    // Orvel started again in the same session takes up the keycodes it
    // bound before instead of finding them taken: with every other keycode
    // taken, the characters bound before are typed all the same.
    void keycodesBoundBeforeARestartAreTakenUp()
    {
        WitnessProcess window(Toolkit::qt);
        QVERIFY2(window.start(), qPrintable(window.log()));
        const QString text = QStringLiteral("\u0928\u092e\u0938\u094d\u0924\u0947 caf\u00e9");
        QVERIFY(TextInjectionService::typeText(text));
        QTRY_COMPARE(window.text(), text);

        SpareKeycodesTaken taken(emptyKeycodes()); // those still free
        XTestSyntheticInput restarted;
        QVERIFY(window.clearEditor());
        QTRY_VERIFY(window.text().isEmpty());
        QVERIFY(restarted.typeText(text, std::chrono::milliseconds(0)));
        QTRY_COMPARE(window.text(), text);
    }

private:
    QList<int> m_spare;
};

QTEST_MAIN(TypingWindowsTest)
#include "tst_typing_windows.moc"
