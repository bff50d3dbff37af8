/*
 * Drives a separate window program: commands go out one line each on its standard input, and the
 * lines it prints come back through readLines(), which sorts them into the state that tests poll.
 * Output is taken in while the event loop runs or a QProcess wait is under way, so the waits here
 * turn the loop instead of sleeping. start() comes first: it waits for the "ready" line, which
 * carries the window's id, and then for the X server to report the input focus in that window.
 */
#include "WitnessProcess.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#include <X11/Xlib.h>

WitnessProcess::WitnessProcess(Toolkit toolkit)
    : m_toolkit(toolkit)
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readLines(); });
    // The witness's error output goes straight to the test's own, so it cannot mix with the lines
    // that readLines() parses.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

WitnessProcess::~WitnessProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        // End of input lets the witness leave by itself; it is killed after three seconds if it
        // has not.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool WitnessProcess::start()
{
    if (m_toolkit == Toolkit::tk)
        m_process.start(QStringLiteral("wish"), {QStringLiteral(ORVEL_TK_WITNESS)});
    else
        m_process.start(QStringLiteral(ORVEL_WITNESS), {});
    if (!m_process.waitForStarted(10000))
        return false;
    // At most 200 × 50 ms, ten seconds. qWait() runs the event loop, without which readLines()
    // would not set m_ready.
    for (int i = 0; i < 200 && !m_ready; ++i)
        QTest::qWait(50);
    if (!m_ready)
        return false;
    // Qt reports focus as soon as it asks for it; keys only arrive once the
    // X server has moved the input focus, which takes longer on a busy machine.
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // Tk gives the X focus to its own frame around the window it reports:
    // the top levels are compared.
    auto topLevel = [display](Window window) -> Window {
        // Climbs until the parent is the root: a window inside a frame gives the frame. A failed
        // query gives 0.
        for (;;) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, window, &root, &parent, &children, &count))
                return 0;
            if (children)
                XFree(children);
            if (parent == root || parent == 0)
                return window;
            window = parent;
        }
    };
    const Window witnessTop = topLevel(m_window);
    bool focused = false;
    for (int i = 0; i < 200 && !focused; ++i) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        // None (0) and PointerRoot (1) are not windows and cannot be looked up. The test against 0
        // keeps two failed lookups from passing as equal.
        focused = focus > PointerRoot && witnessTop != 0 && topLevel(focus) == witnessTop;
        if (!focused)
            QTest::qWait(50);
    }
    XCloseDisplay(display);
    return focused;
}

void WitnessProcess::send(const QString &command)
{
    m_process.write(command.toUtf8() + '\n');
    m_process.waitForBytesWritten(1000);
}

bool WitnessProcess::clearEditor()
{
    // Counting tells this answer from an earlier one: with 3 clears seen so far, the wait ends at
    // the fourth.
    const int before = m_editorCleared;
    send(QStringLiteral("clear"));
    return QTest::qWaitFor([&] { return m_editorCleared > before; }, 10000);
}

QList<WitnessProcess::Key> WitnessProcess::presses() const
{
    QList<Key> result;
    for (const Key &key : m_keys) {
        if (key.press)
            result.append(key);
    }
    return result;
}

void WitnessProcess::clearRecords()
{
    // Takes in output that has already arrived, so that it is dropped here and not recorded after
    // the clear.
    readLines();
    m_keys.clear();
    m_mouse.clear();
}

void WitnessProcess::requestClipboard()
{
    // What this process last put on the clipboard reaches the display before
    // the witness looks (the witness then catches up with the display).
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::sync();
    m_clipboardDone = false;
    m_clipboardNext.clear();
    send(QStringLiteral("dump-clipboard"));
}

void WitnessProcess::readLines()
{
    // Output comes in arbitrary pieces: "key pre" stays in the buffer until the rest of its line
    // and the newline arrive.
    m_buffer += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_buffer.left(end));
        m_buffer.remove(0, end + 1);
        m_lines.append(line);
        const QStringList w = line.split(QLatin1Char(' '));
        const QString kind = w.value(0);
        if (kind == QLatin1String("ready")) {
            m_ready = true;
            m_window = w.value(1).toULong();
        } else if (kind == QLatin1String("owned")) {
            m_owned = true;
        } else if (kind == QLatin1String("cleared")) {
            ++m_cleared;
        } else if (kind == QLatin1String("editor-cleared")) {
            ++m_editorCleared;
        } else if (kind == QLatin1String("text")) {
            // Text travels as hex, so its own spaces and line breaks cannot split the line: "610a"
            // is "a" and a newline.
            m_text = QString::fromUtf8(QByteArray::fromHex(w.value(1).toLatin1()));
        } else if (kind == QLatin1String("key")) {
            Key key;
            key.press = w.value(1) == QLatin1String("press");
            key.keysym = w.value(2).toUInt(nullptr, 16);
            key.modifiers = w.value(3).toUInt(nullptr, 16);
            key.autoRepeat = w.value(4) == QLatin1String("1");
            key.text = QString::fromUtf8(QByteArray::fromHex(w.value(5).toLatin1()));
            m_keys.append(key);
        } else if (kind == QLatin1String("mouse")) {
            m_mouse.append(w.mid(1).join(QLatin1Char(' ')));
        } else if (kind == QLatin1String("clipboard")) {
            m_clipboardNext.insert(w.value(1), w.value(2) + QLatin1Char(' ') + w.value(3));
        } else if (kind == QLatin1String("clipboard-end")) {
            // The finished dump replaces the old one in one step; until then clipboard() still
            // returns the previous one.
            m_clipboard = m_clipboardNext;
            m_clipboardDone = true;
        }
    }
}
