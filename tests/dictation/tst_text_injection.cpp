#include "LogCapture.h"
#include "Platform/Clipboard.h"
#include "Platform/SyntheticInput.h"
#include "Services/Dictation/TextInjectionService.h"
#include "UserKeyboard.h"
#include "WitnessProcess.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xlib.h>

namespace {

QByteArray pngBytes()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString fingerprint(const QByteArray &bytes)
{
    return QStringLiteral("%1 %2").arg(bytes.size()).arg(
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
}

// The top-level window named `name` on the display; 0 when there is none.
quint64 windowNamed(const QString &name)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    quint64 found = 0;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char *title = nullptr;
            if (XFetchName(display, children[i], &title) && title) {
                if (QString::fromLocal8Bit(title) == name)
                    found = children[i];
                XFree(title);
            }
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

// The window that owns the clipboard now, as the display has it.
quint64 clipboardOwner()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
    XCloseDisplay(display);
    return owner;
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Text at the cursor of the focused window: pastes that give the user's
// clipboard back, typing, backspaces, and the selection.
class TextInjectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_witness.start(), qPrintable(m_witness.log())); }

    void init()
    {
        QVERIFY(m_witness.clearEditor());
        QTRY_VERIFY(m_witness.text().isEmpty());
        m_witness.clearRecords();
    }

    void pasteRestoresTheClipboardImageIncluded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("plain") << QStringLiteral("hello paste") << QStringLiteral("hello paste");
        QTest::newRow("trimmed") << QStringLiteral("  \n na\u00efve caf\u00e9 \t\n") << QStringLiteral("na\u00efve caf\u00e9");
        QTest::newRow("emoji and cjk") << QStringLiteral("\U0001F600 \u65e5\u672c\u8a9e") << QStringLiteral("\U0001F600 \u65e5\u672c\u8a9e");
    }

    void pasteRestoresTheClipboardImageIncluded()
    {
        QFETCH(QString, text);
        QFETCH(QString, pasted);
        ownClipboard();
        TextInjectionService::typeAtCursor(text);
        QTRY_COMPARE(m_witness.text(), pasted);
        expectOwnedClipboardBack();
    }

    // The focused program is busy when the paste key arrives and reads the
    // clipboard only well after the usual moment of the restore: it still
    // gets the text, and the user's clipboard comes back after that.
    void busyProgramStillPastesTheText()
    {
        ownClipboard();
        TextInjectionService::typeAtCursor(QStringLiteral("read late"));
        m_witness.send(QStringLiteral("stall 1000"));
        QTRY_COMPARE(m_witness.text(), QStringLiteral("read late"));
        expectOwnedClipboardBack();
    }

    void pastesInQuickSuccessionKeepTheUsersClipboard()
    {
        ownClipboard();
        TextInjectionService::typeAtCursor(QStringLiteral("one "));
        TextInjectionService::typeAtCursor(QStringLiteral("two"));
        TextInjectionService::typeAtCursor(QStringLiteral(" three"));
        QTRY_COMPARE_WITH_TIMEOUT(m_witness.text(), QStringLiteral("onetwothree"), 10000);
        expectOwnedClipboardBack();
    }

    // Twenty re-pastes 50 ms apart, each before the earlier one's clipboard
    // came back: the user's copy is what the clipboard holds at the end.
    void rapidRePastesLeaveTheUsersClipboard()
    {
        ownClipboard();
        int pasted = 0;
        for (int i = 0; i < 20; ++i) {
            TextInjectionService::typeAtCursor(QStringLiteral("x"), [&pasted](auto) { ++pasted; });
            QTest::qWait(50);
        }
        QTRY_COMPARE_WITH_TIMEOUT(pasted, 20, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_witness.text(), QString(20, QLatin1Char('x')), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!TextInjectionService::isPasting(), 20000);
        expectOwnedClipboardBack();
    }

    // The user types in their program and copies, and the paste comes before
    // Orvel has heard of the copy: a request stamped with the time of Orvel's
    // last news from the display is older than the copy, and the program
    // refuses it. The text still arrives, and the copy is whole afterwards.
    void copyJustBeforeThePasteIsKeptWhole()
    {
        UserKeyboard user;
        user.tap(QStringLiteral("Shift_L"));
        QTRY_VERIFY(!m_witness.presses().isEmpty()); // the program's clock is past Orvel's
        Display *display = XOpenDisplay(nullptr);
        QVERIFY(display);
        const Atom clipboardAtom = XInternAtom(display, "CLIPBOARD", False);
        const Window before = XGetSelectionOwner(display, clipboardAtom);
        m_png = pngBytes();
        m_witness.send(QStringLiteral("own-clipboard %1 %2")
                           .arg(QString::fromLatin1(QByteArray("before").toHex()), QString::fromLatin1(m_png.toHex())));
        // Waits for the copy on the display alone: no news reaches Orvel meanwhile.
        QDeadlineTimer deadline(10000);
        while (XGetSelectionOwner(display, clipboardAtom) == before && !deadline.hasExpired())
            QThread::msleep(5);
        const bool copied = XGetSelectionOwner(display, clipboardAtom) != before;
        XCloseDisplay(display);
        QVERIFY(copied);

        TextInjectionService::typeAtCursor(QStringLiteral("pasted"));
        QTRY_COMPARE(m_witness.text(), QStringLiteral("pasted"));
        expectOwnedClipboardBack();
    }

    // Contents of a few megabytes come from their owner in pieces (INCR):
    // the copy kept for the user holds every byte of them.
    void largeContentsAreSavedWhole()
    {
        QByteArray big(5 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char((i * 131 + i / 4093) % 251);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("big.png")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(big) == big.size());
        file.close();
        const quint64 before = clipboardOwner();
        QProcess owner; // serves the clipboard until it loses it
        owner.setStandardOutputFile(QProcess::nullDevice()); // its "Waiting for selection request" lines
        owner.setStandardErrorFile(QProcess::nullDevice());
        owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                              QStringLiteral("clipboard"), QStringLiteral("-t"),
                                              QStringLiteral("image/png"), QStringLiteral("-i"), file.fileName()});
        QVERIFY2(owner.waitForStarted(10000), "xclip is needed (Debian package xclip)");
        QTRY_VERIFY(clipboardOwner() != before && clipboardOwner() != 0);

        const std::optional<Clipboard::Snapshot> snapshot = Clipboard::shared().snapshot(std::chrono::seconds(30));
        owner.kill();
        owner.waitForFinished();
        QVERIFY(snapshot.has_value());
        QCOMPARE(snapshot->size(), 1);
        QByteArray image;
        for (const PasteboardEntry &entry : snapshot->constFirst()) {
            if (entry.type == QLatin1String("image/png"))
                image = entry.data;
        }
        QCOMPARE(image.size(), big.size());
        QVERIFY(image == big);
    }

    // xterm pastes the clipboard with no key of its own: a re-paste or a
    // command-mode answer reaches it typed, on one line (a typed line break
    // would run the line), and the clipboard is not touched.
    void xtermGetsTheTextTyped()
    {
        ownClipboard();
        QTemporaryDir dir;
        const QString received = dir.filePath(QStringLiteral("received"));
        const QString title = QStringLiteral("Orvel terminal witness");
        QProcess xterm;
        xterm.setProcessChannelMode(QProcess::ForwardedChannels);
        // The shell reads key by key, without echo, into the file.
        xterm.start(QStringLiteral("xterm"),
                    {QStringLiteral("-T"), title, QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("stty -icanon -echo; exec cat > \"$0\""), received});
        QVERIFY2(xterm.waitForStarted(10000), "xterm is needed (Debian package xterm)");
        quint64 window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = windowNamed(title)) != 0, 20000);
        UserKeyboard user;
        QTRY_VERIFY_WITH_TIMEOUT(user.focusWindow(window), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(received), 10000); // the terminal is set up

        std::optional<TextInjectionService::PasteOutcome> outcome;
        TextInjectionService::typeAtCursor(QStringLiteral("echo pasted again\nsecond line"),
                                           [&outcome](auto o) { outcome = o; });
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(*outcome, TextInjectionService::PasteOutcome::typed);
        QTRY_COMPARE_WITH_TIMEOUT(fileContent(received), QByteArray("echo pasted again second line"), 10000);
        QVERIFY(!TextInjectionService::isPasting());
        expectOwnedClipboardBack();

        xterm.kill();
        xterm.waitForFinished(5000);
        m_witness.send(QStringLiteral("focus"));
        QTRY_VERIFY(user.focusWindow(m_witness.window()));
    }

    void multiLineAnswerTypedIntoATerminalRunsNothing_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<bool>("clipboardOwnerStalls");
        QTest::newRow("xterm, typed for want of a paste key") << QStringLiteral("XTerm") << false;
        // A terminal that pastes with Control+Shift+V (xterm under its
        // class), the clipboard's owner too busy to hand its contents over.
        QTest::newRow("typed because the clipboard could not be saved") << QStringLiteral("Gnome-terminal") << true;
    }

    // A command-mode answer of several lines, escape sequences included,
    // reaches a shell typed on one line without control characters: nothing
    // of it runs until the user presses Return.
    void multiLineAnswerTypedIntoATerminalRunsNothing()
    {
        QFETCH(QString, windowClass);
        QFETCH(bool, clipboardOwnerStalls);
        QTemporaryDir home; // the shell's HOME and working folder
        QVERIFY(home.isValid());
        const QString title = QStringLiteral("Orvel shell witness");
        QProcess xterm;
        xterm.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.remove(QStringLiteral("ENV"));
        xterm.setProcessEnvironment(environment);
        xterm.setWorkingDirectory(home.path());
        xterm.start(QStringLiteral("xterm"), {QStringLiteral("-class"), windowClass, QStringLiteral("-T"), title,
                                             QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                                             QStringLiteral("touch ready; exec sh -i")});
        QVERIFY2(xterm.waitForStarted(10000), "xterm is needed (Debian package xterm)");
        quint64 window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = windowNamed(title)) != 0, 20000);
        UserKeyboard user;
        QTRY_VERIFY_WITH_TIMEOUT(user.focusWindow(window), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath(QStringLiteral("ready"))), 10000);
        if (clipboardOwnerStalls) {
            ownClipboard();
            m_witness.send(QStringLiteral("stall 3000"));
            QTRY_VERIFY(m_witness.log().endsWith(QLatin1String("stalling")));
        }

        LogCapture logs;
        std::optional<TextInjectionService::PasteOutcome> outcome;
        TextInjectionService::typeAtCursor(
            QStringLiteral("echo one\ntouch ran-marker\r\necho two\rtouch ran-marker\x1b[201~\n"),
            [&outcome](auto o) { outcome = o; });
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(*outcome, TextInjectionService::PasteOutcome::typed);
        QCOMPARE(logs.count(QStringLiteral("The clipboard could not be saved in time")), clipboardOwnerStalls ? 1 : 0);
        // The user ends the line with a command of their own: once it ran,
        // the shell has read all that Orvel typed before it.
        QVERIFY(SyntheticInput::shared().typeText(QStringLiteral(" ; touch typed-after\n")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath(QStringLiteral("typed-after"))), 10000);
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("ran-marker"))));

        xterm.kill();
        xterm.waitForFinished(5000);
        m_witness.send(QStringLiteral("focus"));
        QTRY_VERIFY(user.focusWindow(m_witness.window()));
    }

    void emptyClipboardIsEmptyAgain()
    {
        const int cleared = m_witness.clearedCount();
        m_witness.send(QStringLiteral("clear-clipboard"));
        QTRY_COMPARE(m_witness.clearedCount(), cleared + 1);
        TextInjectionService::typeAtCursor(QStringLiteral("from nothing"));
        QTRY_COMPARE(m_witness.text(), QStringLiteral("from nothing"));
        QTRY_VERIFY(!TextInjectionService::isPasting()); // its clipboard given back
        m_witness.requestClipboard();
        QTRY_VERIFY(m_witness.clipboardDumped());
        QVERIFY2(m_witness.clipboard().isEmpty(), qPrintable(m_witness.clipboard().keys().join(',')));
    }

    void onlyWhitespaceChangesNothing()
    {
        ownClipboard();
        TextInjectionService::typeAtCursor(QStringLiteral(" \n\t "));
        QTest::qWait(500);
        QVERIFY(m_witness.keys().isEmpty());
        QVERIFY(m_witness.text().isEmpty());
        expectOwnedClipboardBack();
    }

    // The user may still hold the push-to-talk modifier: the paste is a
    // plain Control+V all the same.
    void heldModifierDoesNotTurnThePasteIntoAnotherShortcut()
    {
        ownClipboard();
        UserKeyboard user;
        user.press(QStringLiteral("Super_L"));
        user.press(QStringLiteral("Shift_L"));
        TextInjectionService::typeAtCursor(QStringLiteral("while held"));
        QTRY_COMPARE(m_witness.text(), QStringLiteral("while held"));
        bool sawV = false;
        for (const auto &key : m_witness.presses()) {
            if (key.keysym == 'v') {
                sawV = true;
                QCOMPARE(key.modifiers, quint32(Qt::ControlModifier));
            }
        }
        QVERIFY(sawV);
        user.release(QStringLiteral("Shift_L"));
        user.release(QStringLiteral("Super_L"));
        expectOwnedClipboardBack();
    }

    // Another program holds the keyboard: no Control+V is sent into it, the
    // text stays on the clipboard for the user, and the caller is told.
    void keyboardHeldElsewhereSendsNothingAndLeavesTheText()
    {
        LogCapture logs;
        ownClipboard();
        UserKeyboard other;
        QVERIFY(other.grabKeyboard());
        std::optional<TextInjectionService::PasteOutcome> outcome;
        TextInjectionService::typeAtCursor(QStringLiteral("secret"), [&](auto o) { outcome = o; });
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(*outcome, TextInjectionService::PasteOutcome::heldElsewhere);
        QVERIFY(logs.contains(QStringLiteral(
            "[TextInjection] Secure input is active \u2014 synthetic keystrokes may be blocked. Text is on clipboard; "
            "paste manually with Ctrl+V.")));
        QTest::qWait(600); // past the time of a restore
        other.ungrabKeyboard();
        m_witness.requestClipboard();
        QTRY_VERIFY(m_witness.clipboardDumped());
        QCOMPARE(m_witness.clipboard().value(QStringLiteral("text/plain")), fingerprint("secret"));
        QVERIFY(m_witness.text().isEmpty());
        QVERIFY(m_witness.keys().isEmpty());
    }

    // The user copies in another program right after the paste: the copy is
    // theirs, the restore leaves it alone.
    void copyMadeDuringTheRestoreWindowIsKept()
    {
        TextInjectionService::setPasteDelays(std::chrono::milliseconds(50), std::chrono::milliseconds(1500));
        ownClipboard();
        TextInjectionService::typeAtCursor(QStringLiteral("dictated"));
        QTRY_COMPARE(m_witness.text(), QStringLiteral("dictated"));
        m_witness.send(QStringLiteral("own-clipboard %1 %2")
                           .arg(QString::fromLatin1(QByteArray("mine").toHex()), QString::fromLatin1(m_png.toHex())));
        QTRY_VERIFY(!TextInjectionService::isPasting()); // past the restore
        TextInjectionService::setPasteDelays(std::chrono::milliseconds(50), std::chrono::milliseconds(300));
        m_witness.requestClipboard();
        QTRY_VERIFY(m_witness.clipboardDumped());
        QCOMPARE(m_witness.clipboard().value(QStringLiteral("text/plain")), fingerprint("mine"));
    }

    void typeTextTypesExactlyAndEmptyTypesNothing()
    {
        TextInjectionService::typeText(QString());
        TextInjectionService::typeText(QStringLiteral("Caf\u00e9 \U0001F44D e\u0301"));
        QTRY_COMPARE(m_witness.text(), QStringLiteral("Caf\u00e9 \U0001F44D e\u0301"));
    }

    void backspacesDeleteTheCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("logged");
        QTest::newRow("three") << 3 << QStringLiteral("abc") << true;
        QTest::newRow("zero") << 0 << QStringLiteral("abcdef") << false;
        QTest::newRow("negative") << -2 << QStringLiteral("abcdef") << false;
    }

    void backspacesDeleteTheCount()
    {
        QFETCH(int, count);
        QFETCH(QString, left);
        QFETCH(bool, logged);
        LogCapture logs;
        TextInjectionService::typeText(QStringLiteral("abcdef"));
        QTRY_COMPARE(m_witness.text(), QStringLiteral("abcdef"));
        TextInjectionService::deleteCharacters(count);
        TextInjectionService::typeText(QStringLiteral("."));
        QTRY_COMPARE(m_witness.text(), left + QLatin1Char('.'));
        QCOMPARE(logs.contains(QStringLiteral("[TextInjection] deleteCharacters: %1").arg(count)), logged);
    }

    void selectionIsReadWithoutTouchingTheClipboard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << QStringLiteral("the selected words");
        QTest::newRow("spaces stay") << QStringLiteral("   ");
    }

    void selectionIsReadWithoutTouchingTheClipboard()
    {
        QFETCH(QString, text);
        ownClipboard();
        m_witness.send(QStringLiteral("settext ") + QString::fromLatin1(text.toUtf8().toHex()));
        m_witness.send(QStringLiteral("select-all"));
        QTRY_COMPARE(m_witness.text(), text);
        QTRY_COMPARE(TextInjectionService::getSelectedText(), std::optional<QString>(text));
        QVERIFY(m_witness.keys().isEmpty()); // no keystroke
        expectOwnedClipboardBack();
    }

    void nothingSelectedIsNone()
    {
        const int cleared = m_witness.clearedCount();
        m_witness.send(QStringLiteral("clear-primary"));
        QTRY_COMPARE(m_witness.clearedCount(), cleared + 1);
        QCOMPARE(TextInjectionService::getSelectedText(), std::nullopt);
    }

    // PRIMARY keeps the last selection of any program, however old: it is
    // context only while its owner has the focus. Last: the witness loses
    // the focus for good.
    void selectionOfAnUnfocusedWindowIsNone()
    {
        m_witness.send(QStringLiteral("settext ") + QString::fromLatin1(QByteArray("old words").toHex()));
        m_witness.send(QStringLiteral("select-all"));
        QTRY_COMPARE(TextInjectionService::getSelectedText(), std::optional<QString>(QStringLiteral("old words")));
        UserKeyboard other;
        QVERIFY(other.focusWindowOfItsOwn());
        QTRY_COMPARE(TextInjectionService::getSelectedText(), std::nullopt);
    }

private:
    void ownClipboard()
    {
        m_png = pngBytes();
        m_witness.send(QStringLiteral("own-clipboard %1 %2")
                           .arg(QString::fromLatin1(QByteArray("before").toHex()), QString::fromLatin1(m_png.toHex())));
        QTRY_VERIFY(m_witness.owned());
        m_witness.requestClipboard();
        QTRY_VERIFY(m_witness.clipboardDumped());
        QCOMPARE(m_witness.clipboard().value(QStringLiteral("image/png")), fingerprint(m_png));
    }

    // After the paste the witness reads the clipboard back (served by Orvel
    // once it gave the copy back): the text and the image, byte for byte.
    void expectOwnedClipboardBack()
    {
        QTRY_VERIFY(!TextInjectionService::isPasting()); // its clipboard given back
        m_witness.requestClipboard();
        QTRY_VERIFY(m_witness.clipboardDumped());
        const auto clipboard = m_witness.clipboard();
        QStringList offered;
        for (auto it = clipboard.cbegin(); it != clipboard.cend(); ++it)
            offered.append(it.key() + QLatin1Char('=') + it.value());
        offered.sort();
        const QByteArray all = offered.join(QLatin1String(", ")).toUtf8();
        QVERIFY2(clipboard.value(QStringLiteral("image/png")) == fingerprint(m_png), all.constData());
        QVERIFY2(clipboard.value(QStringLiteral("text/plain")) == fingerprint("before"), all.constData());
        for (auto it = clipboard.cbegin(); it != clipboard.cend(); ++it) {
            if (it.key().contains(QLatin1Char('/'))) // no content type offered that yields nothing
                QVERIFY2(!it.value().startsWith(QLatin1String("0 ")), qPrintable(it.key()));
        }
    }

    WitnessProcess m_witness;
    QByteArray m_png;
};

QTEST_MAIN(TextInjectionTest)
#include "tst_text_injection.moc"
