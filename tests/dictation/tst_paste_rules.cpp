// The decisions of a paste at the cursor, with the clipboard and the
// synthetic keys replaced: what is sent, what the clipboard holds afterwards
// and what the caller is told.
#include "LogCapture.h"
#include "Platform/Clipboard.h"
#include "Platform/SyntheticInput.h"
#include "Services/Dictation/TextInjectionService.h"

#include <QtTest>

using Outcome = TextInjectionService::PasteOutcome;
using namespace std::chrono_literals;

namespace {

class FakeClipboard : public Clipboard
{
public:
    Snapshot contents{{{QStringLiteral("text/plain"), "the user's copy"}}};
    bool slowOwner = false; // the owner does not hand everything over in time
    bool refusesOwner = false; // the display keeps the clipboard's old owner
    QStringList calls;

    std::optional<Snapshot> snapshot(std::chrono::milliseconds) override
    {
        calls.append(QStringLiteral("snapshot"));
        if (slowOwner)
            return std::nullopt;
        return contents;
    }
    void restore(const Snapshot &snapshot) override
    {
        calls.append(QStringLiteral("restore"));
        contents = snapshot;
        m_ownText.clear();
    }
    void setText(const QString &text) override
    {
        calls.append(QStringLiteral("set ") + text);
        if (refusesOwner)
            return;
        contents = {{{QStringLiteral("text/plain"), text.toUtf8()}}};
        m_ownText = text;
    }
    bool holdsOwnText(const QString &text) override { return !m_ownText.isEmpty() && m_ownText == text; }
    // The focused program reads the text as soon as it is asked.
    quint64 textReads() override { return ++m_reads; }
    std::optional<QString> selectedText(std::chrono::milliseconds) override { return std::nullopt; }
    quint64 m_reads = 0;

    // Another program (or the user) copies something.
    void userCopies(const QByteArray &text)
    {
        contents = {{{QStringLiteral("text/plain"), text}}};
        m_ownText.clear();
    }
    QByteArray text() const { return contents.value(0).value(0).data; }

private:
    QString m_ownText;
};

class FakeKeys : public SyntheticInput
{
public:
    bool heldElsewhere = false;
    bool keysWork = true;
    QStringList sent;

    bool isAvailable() const override { return true; }
    bool pressKey(quint16 key, quint64 modifiers, std::chrono::milliseconds) override
    {
        if (!keysWork)
            return false;
        sent.append(QStringLiteral("key %1 %2").arg(key).arg(modifiers, 0, 16));
        return true;
    }
    bool typeText(const QString &text, std::chrono::milliseconds) override
    {
        if (!keysWork)
            return false;
        sent.append(QStringLiteral("type ") + text);
        return true;
    }
    bool releaseHeldModifiers() override { return true; }
    bool isKeyboardHeldElsewhere() override { return heldElsewhere; }
    std::optional<QPointF> pointerPosition() override { return std::nullopt; }
    bool moveMouse(const QPointF &) override { return true; }
    bool click(const std::optional<QPointF> &, MouseButton, int) override { return true; }
    bool drag(const QPointF &, const QPointF &, double) override { return true; }
};

const QString kPaste = QStringLiteral("key 9 100000"); // V with command (Control on Linux)

} // namespace

class TestPasteRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_clipboard = FakeClipboard();
        m_keys = FakeKeys();
        TextInjectionService::setPlatform(&m_clipboard, &m_keys);
        TextInjectionService::setPasteDelays(1ms, 30ms);
    }
    void cleanup()
    {
        QTRY_VERIFY(!TextInjectionService::isPasting());
        TextInjectionService::setPlatform(nullptr, nullptr);
        TextInjectionService::setPasteDelays(50ms, 300ms);
        TextInjectionService::setFrontApplication({});
    }

    void pasteKeyByApplication_data()
    {
        QTest::addColumn<QString>("application");
        QTest::addColumn<int>("key");
        using Key = TextInjectionService::PasteKey;
        QTest::newRow("text editor") << QStringLiteral("gedit") << int(Key::control);
        QTest::newRow("browser") << QStringLiteral("firefox") << int(Key::control);
        QTest::newRow("GNOME Terminal") << QStringLiteral("Gnome-terminal") << int(Key::controlShift);
        QTest::newRow("Konsole") << QStringLiteral("konsole") << int(Key::controlShift);
        QTest::newRow("Alacritty") << QStringLiteral("Alacritty") << int(Key::controlShift);
        QTest::newRow("kitty") << QStringLiteral("kitty") << int(Key::controlShift);
        QTest::newRow("xterm") << QStringLiteral("XTerm") << int(Key::typing);
        QTest::newRow("urxvt") << QStringLiteral("URxvt") << int(Key::typing);
        QTest::newRow("unknown") << QString() << int(Key::control);
    }

    void pasteKeyByApplication()
    {
        QFETCH(QString, application);
        QFETCH(int, key);
        const auto name = application.isNull() ? std::nullopt : std::optional<QString>(application);
        QCOMPARE(int(TextInjectionService::pasteKeyFor(name)), key);
    }

    // Terminals take the text with their own key, or typed on one line;
    // the user's clipboard comes back either way.
    void terminalsGetTheTextTheirWay()
    {
        TextInjectionService::setFrontApplication([] { return std::optional<QString>(QStringLiteral("Gnome-terminal")); });
        QCOMPARE(paste(QStringLiteral("ls -la")), Outcome::pasted);
        QCOMPARE(m_keys.sent, QStringList{QStringLiteral("key 9 120000")}); // V with Control and Shift
        QTRY_VERIFY(!TextInjectionService::isPasting());
        QCOMPARE(m_clipboard.text(), QByteArray("the user's copy"));

        m_keys.sent.clear();
        m_clipboard.calls.clear();
        TextInjectionService::setFrontApplication([] { return std::optional<QString>(QStringLiteral("XTerm")); });
        QCOMPARE(paste(QStringLiteral("first line\nrm -rf x\tdone")), Outcome::typed);
        QCOMPARE(m_keys.sent, QStringList{QStringLiteral("type first line rm -rf x done")});
        QVERIFY(m_clipboard.calls.isEmpty());
    }

    void controlCharactersNeverReachTheProgram_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");   // pasted, typed, left on the clipboard
        QTest::addColumn<QString>("oneLine"); // typed into a terminal
        QTest::newRow("carriage return") << QStringLiteral("ls\rrm x") << QStringLiteral("ls\nrm x")
                                         << QStringLiteral("ls rm x");
        QTest::newRow("line feed") << QStringLiteral("ls\nrm x") << QStringLiteral("ls\nrm x") << QStringLiteral("ls rm x");
        QTest::newRow("CRLF") << QStringLiteral("ls\r\nrm x") << QStringLiteral("ls\nrm x") << QStringLiteral("ls rm x");
        QTest::newRow("bracketed paste end") << QStringLiteral("echo hi\x1b[201~rm -rf x\x1b[200~")
                                             << QStringLiteral("echo hi[201~rm -rf x[200~")
                                             << QStringLiteral("echo hi[201~rm -rf x[200~");
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << QStringLiteral("ab")
                             << QStringLiteral("ab");
        QTest::newRow("BEL and backspace") << QStringLiteral("a\ab\bc") << QStringLiteral("abc")
                                           << QStringLiteral("abc");
        QTest::newRow("DEL") << QStringLiteral("a\x7f" "b") << QStringLiteral("ab") << QStringLiteral("ab");
        QTest::newRow("C1 controls") << QStringLiteral("a\u0080b\u0085c\u009bd\u009fe")
                                     << QStringLiteral("abcde") << QStringLiteral("abcde");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\tb") << QStringLiteral("a b");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a b c");
        QTest::newRow("accents and emoji") << QStringLiteral("caf\u00e9 \U0001F600") << QStringLiteral("caf\u00e9 \U0001F600")
                                           << QStringLiteral("caf\u00e9 \U0001F600");
    }

    // Whatever way the text goes (pasted, typed, typed instead of pasted,
    // left on the clipboard), control characters but tab and line feed never
    // reach the program; into a terminal it is typed on one line, so nothing
    // of it runs.
    void controlCharactersNeverReachTheProgram()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(QString, oneLine);
        QCOMPARE(TextInjectionService::withoutControlCharacters(text), kept);

        TextInjectionService::setFrontApplication([] { return std::optional<QString>(QStringLiteral("gedit")); });
        QCOMPARE(paste(text), Outcome::pasted);
        QVERIFY(m_clipboard.calls.contains(QStringLiteral("set ") + kept));
        QTRY_VERIFY(!TextInjectionService::isPasting());
        QVERIFY(TextInjectionService::typeText(text));
        TextInjectionService::leaveOnClipboard(text);
        QCOMPARE(m_clipboard.text(), kept.toUtf8());
        QCOMPARE(m_keys.sent, (QStringList{kPaste, QStringLiteral("type ") + kept}));

        // Terminals: those without a paste key, those whose clipboard could
        // not be used, and typing while the user speaks.
        for (const QString &terminal : {QStringLiteral("XTerm"), QStringLiteral("Gnome-terminal")}) {
            m_keys.sent.clear();
            m_clipboard.slowOwner = true;
            TextInjectionService::setFrontApplication([terminal] { return std::optional<QString>(terminal); });
            QCOMPARE(paste(text), Outcome::typed);
            QVERIFY(TextInjectionService::typeText(text));
            QCOMPARE(m_keys.sent, (QStringList{QStringLiteral("type ") + oneLine, QStringLiteral("type ") + oneLine}));
        }
    }

    // Re-pastes in quick succession: each follows before the earlier one's
    // clipboard came back; the user's copy is what remains.
    void rapidPastesLeaveTheUsersClipboard()
    {
        TextInjectionService::setPasteDelays(1ms, 30ms);
        int done = 0;
        for (int i = 0; i < 20; ++i) {
            TextInjectionService::typeAtCursor(QStringLiteral("again"), [&done](Outcome) { ++done; });
            QTest::qWait(10);
        }
        QTRY_COMPARE(done, 20);
        QTRY_VERIFY(!TextInjectionService::isPasting());
        QCOMPARE(m_keys.sent.size(), 20);
        QCOMPARE(m_clipboard.text(), QByteArray("the user's copy"));
        QCOMPARE(m_clipboard.calls.count(QStringLiteral("snapshot")), 1);
        QCOMPARE(m_clipboard.calls.count(QStringLiteral("restore")), 1);
    }

    // A copy the user makes between two quick pastes is what the second one
    // saves and gives back.
    void copyBetweenQuickPastesIsKept()
    {
        TextInjectionService::setPasteDelays(1ms, 100ms);
        int done = 0;
        TextInjectionService::typeAtCursor(QStringLiteral("one"), [&](Outcome) {
            ++done;
            m_clipboard.userCopies("copied between");
        });
        TextInjectionService::typeAtCursor(QStringLiteral("two"), [&done](Outcome) { ++done; });
        QTRY_COMPARE(done, 2);
        QTRY_VERIFY(!TextInjectionService::isPasting());
        QCOMPARE(m_clipboard.text(), QByteArray("copied between"));
    }

    void pasteGivesTheClipboardBack()
    {
        QCOMPARE(paste(QStringLiteral(" hello \n")), Outcome::pasted);
        QCOMPARE(m_keys.sent, QStringList{kPaste});
        QTRY_VERIFY(m_clipboard.calls.contains(QStringLiteral("restore")));
        QCOMPARE(m_clipboard.calls, (QStringList{"snapshot", "set hello", "restore"}));
        QCOMPARE(m_clipboard.text(), QByteArray("the user's copy"));
    }

    // Nothing is sent into a program that holds the keyboard, or when the
    // keystroke fails; the text waits on the clipboard and is not taken away.
    void undeliverablePasteLeavesTheTextOnTheClipboard_data()
    {
        QTest::addColumn<bool>("heldElsewhere");
        QTest::addColumn<int>("outcome");
        QTest::newRow("keyboard held by another program") << true << int(Outcome::heldElsewhere);
        QTest::newRow("keystroke fails") << false << int(Outcome::keysFailed);
    }

    void undeliverablePasteLeavesTheTextOnTheClipboard()
    {
        QFETCH(bool, heldElsewhere);
        QFETCH(int, outcome);
        LogCapture logs;
        m_keys.heldElsewhere = heldElsewhere;
        m_keys.keysWork = heldElsewhere;
        QCOMPARE(paste(QStringLiteral("secret words")), Outcome(outcome));
        QTest::qWait(100); // past the restore delay
        QVERIFY(m_keys.sent.isEmpty());
        QCOMPARE(m_clipboard.calls, (QStringList{"snapshot", "set secret words"}));
        QCOMPARE(m_clipboard.text(), QByteArray("secret words"));
        QVERIFY(!TextInjectionService::outcomeMessage(Outcome(outcome)).isEmpty());
        QCOMPARE(logs.count(QStringLiteral("Text is on clipboard")), 1);
    }

    // The user copies something between the paste and the restore: their
    // copy is kept.
    void userCopyDuringTheRestoreWindowIsKept()
    {
        TextInjectionService::setPasteDelays(1ms, 200ms);
        QCOMPARE(paste(QStringLiteral("dictated")), Outcome::pasted);
        m_clipboard.userCopies("copied meanwhile");
        QTest::qWait(400);
        QVERIFY(!m_clipboard.calls.contains(QStringLiteral("restore")));
        QCOMPARE(m_clipboard.text(), QByteArray("copied meanwhile"));
    }

    // The display may refuse Orvel the clipboard (a copy stamped later than
    // the last event Orvel saw): Control+V would paste what the user had, so
    // the text is typed instead and the user's copy stays.
    void refusedClipboardTypesTheText()
    {
        m_clipboard.refusesOwner = true;
        QCOMPARE(paste(QStringLiteral("dictated words")), Outcome::typed);
        QCOMPARE(m_keys.sent, QStringList{"type dictated words"});
        QCOMPARE(m_clipboard.text(), QByteArray("the user's copy"));
        QVERIFY(!m_clipboard.calls.contains(QStringLiteral("restore")));

        m_keys.heldElsewhere = true;
        QCOMPARE(paste(QStringLiteral("not typed")), Outcome::notDelivered);
        QCOMPARE(m_keys.sent, QStringList{"type dictated words"});
    }

    // A clipboard that cannot be saved in time is left alone; the text is
    // typed instead.
    void slowClipboardIsLeftAloneAndTheTextTyped()
    {
        m_clipboard.slowOwner = true;
        QCOMPARE(paste(QStringLiteral("typed words")), Outcome::typed);
        QCOMPARE(m_keys.sent, QStringList{"type typed words"});
        QCOMPARE(m_clipboard.calls, QStringList{"snapshot"});
        QCOMPARE(m_clipboard.text(), QByteArray("the user's copy"));

        m_keys.heldElsewhere = true;
        QCOMPARE(paste(QStringLiteral("not typed")), Outcome::notDelivered);
        QCOMPARE(m_keys.sent, QStringList{"type typed words"});
        QCOMPARE(m_clipboard.text(), QByteArray("the user's copy"));
    }

    // Typing and backspaces send nothing while another program holds the
    // keyboard, and say so.
    void typingIntoAHeldKeyboardSendsNothing()
    {
        m_keys.heldElsewhere = true;
        QVERIFY(!TextInjectionService::typeText(QStringLiteral("words")));
        QVERIFY(!TextInjectionService::deleteCharacters(3));
        QVERIFY(m_keys.sent.isEmpty());
        m_keys.heldElsewhere = false;
        QVERIFY(TextInjectionService::typeText(QStringLiteral("words")));
        QVERIFY(TextInjectionService::deleteCharacters(2));
        QCOMPARE(m_keys.sent, (QStringList{"type words", "key 51 0", "key 51 0"}));
    }

private:
    Outcome paste(const QString &text)
    {
        std::optional<Outcome> outcome;
        TextInjectionService::typeAtCursor(text, [&outcome](Outcome o) { outcome = o; });
        if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 5000))
            return Outcome(-1);
        return *outcome;
    }

    FakeClipboard m_clipboard;
    FakeKeys m_keys;
};

QTEST_GUILESS_MAIN(TestPasteRules)
#include "tst_paste_rules.moc"
