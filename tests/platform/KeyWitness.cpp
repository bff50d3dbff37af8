// A small window that stands for "the application with the keyboard focus" in
// the X11 tests. It takes the focus at start, then reports on standard output,
// one line each:
//   ready                      the editor has the focus
//   key press|release <keysym hex> <Qt modifiers hex> <autorepeat 0|1> <text hex> <X server time>
//   text <plain text hex>      after every change of the editor's text
//   mouse press|release|double <button> <x> <y>   (global coordinates)
//   mouse move <x> <y>
//   clipboard <format> <size> <sha1 hex> ... then "clipboard-end"
// and obeys commands on standard input, one a line:
//   clear (answered by "editor-cleared") | focus | settext <hex> | select-all
//   own-clipboard <text hex> <png hex>   (text/plain and image/png)
//   clear-clipboard | clear-primary   (answered by "cleared")
//   dump-clipboard
//   stall <ms>   (says "stalling", then reads nothing for that long)
// Texts are UTF-8 written as hex so that any character survives the pipe.
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QThread>
#include <QTextStream>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    ::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    ::fflush(stdout);
}

QString hex(const QString &text) { return QString::fromLatin1(text.toUtf8().toHex()); }
QString unhex(const QString &text) { return QString::fromUtf8(QByteArray::fromHex(text.toLatin1())); }

class Witness : public QPlainTextEdit
{
public:
    Witness()
    {
        setWindowTitle(QStringLiteral("Orvel key witness"));
        setGeometry(100, 100, 600, 400);
        viewport()->installEventFilter(this);
        viewport()->setMouseTracking(true);
        setContextMenuPolicy(Qt::NoContextMenu);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { say(QStringLiteral("text ") + hex(toPlainText())); });
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        report(QStringLiteral("press"), event);
        QPlainTextEdit::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        report(QStringLiteral("release"), event);
        QPlainTextEdit::keyReleaseEvent(event);
    }
    bool focusNextPrevChild(bool) override { return false; } // Tab is text here
    void focusInEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusInEvent(event);
        if (!m_ready) {
            m_ready = true;
            // The test waits until the X server agrees that this window has the focus.
            say(QStringLiteral("ready %1").arg(window()->winId()));
        }
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QString kind = type == QEvent::MouseButtonPress     ? QStringLiteral("press")
                                 : type == QEvent::MouseButtonRelease ? QStringLiteral("release")
                                                                      : QStringLiteral("double");
            say(QStringLiteral("mouse %1 %2 %3 %4")
                    .arg(kind)
                    .arg(int(mouse->button()))
                    .arg(qRound(mouse->globalPosition().x()))
                    .arg(qRound(mouse->globalPosition().y())));
            if (mouse->button() == Qt::MiddleButton)
                return true; // no paste of the selection
        } else if (type == QEvent::MouseMove) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            say(QStringLiteral("mouse move %1 %2")
                    .arg(qRound(mouse->globalPosition().x()))
                    .arg(qRound(mouse->globalPosition().y())));
        }
        return QPlainTextEdit::eventFilter(watched, event);
    }

private:
    void report(const QString &kind, QKeyEvent *event)
    {
        say(QStringLiteral("key %1 %2 %3 %4 %5 %6")
                .arg(kind)
                .arg(event->nativeVirtualKey(), 0, 16)
                .arg(uint(event->modifiers()), 0, 16)
                .arg(event->isAutoRepeat() ? 1 : 0)
                .arg(hex(event->text()))
                .arg(event->timestamp()));
    }

    bool m_ready = false;
};

void sayClipboardEntry(const QString &format, const QByteArray &bytes)
{
    say(QStringLiteral("clipboard %1 %2 %3")
            .arg(format)
            .arg(bytes.size())
            .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())));
}

// Asks the clipboard's owner for `target` and returns what it sent; nothing
// when it refused or did not answer within 5 s.
std::optional<QByteArray> convertClipboard(Display *display, Window window, Atom target, int *format = nullptr)
{
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom property = XInternAtom(display, "ORVEL_WITNESS_CLIPBOARD", False);
    XDeleteProperty(display, window, property);
    XConvertSelection(display, clipboard, target, property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    QElapsedTimer clock;
    clock.start();
    while (!XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
        if (clock.hasExpired(5000))
            return std::nullopt;
        QThread::msleep(5);
    }
    if (event.xselection.property == None)
        return std::nullopt;
    Atom type = None;
    int unitBits = 0;
    unsigned long units = 0, left = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 22, True, AnyPropertyType, &type, &unitBits, &units,
                           &left, &data) != Success)
        return std::nullopt;
    // Xlib hands 32-bit units over as longs.
    const qsizetype unitBytes = unitBits == 32 ? qsizetype(sizeof(long)) : unitBits / 8;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(units) * unitBytes);
    XFree(data);
    if (format)
        *format = unitBits;
    return bytes;
}

// Reads the clipboard from the display as any X program would when another
// program owns it: the formats the owner offers now, each asked for. (Qt keeps
// an owner's format list until it hears of a new owner, and that news can
// still be on its way when the test asks.)
void dumpForeignClipboard()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    if (XGetSelectionOwner(display, clipboard) != None) {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        int unitBits = 0;
        const std::optional<QByteArray> targets =
            convertClipboard(display, window, XInternAtom(display, "TARGETS", False), &unitBits);
        if (targets && unitBits == 32) {
            const auto *atoms = reinterpret_cast<const Atom *>(targets->constData());
            for (qsizetype i = 0; i < targets->size() / qsizetype(sizeof(Atom)); ++i) {
                char *name = XGetAtomName(display, atoms[i]);
                const QString format = QString::fromLatin1(name ? name : "");
                XFree(name);
                if (format.contains(QLatin1Char('/'))) // content types only
                    sayClipboardEntry(format, convertClipboard(display, window, atoms[i]).value_or(QByteArray()));
            }
        }
        XDestroyWindow(display, window);
    }
    XCloseDisplay(display);
}

// Whether the display has this program's own window as the clipboard's owner.
// (Qt's ownsClipboard() stays true until Qt hears that another program took
// the clipboard, and that news can still be on its way.)
bool ownsClipboardNow()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11->display();
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
    const xcb_setup_t *setup = xcb_get_setup(x11->connection());
    return owner != None && (owner & ~setup->resource_id_mask) == setup->resource_id_base;
}

void dumpClipboard()
{
    if (ownsClipboardNow()) {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        for (const QString &format : data ? data->formats() : QStringList())
            sayClipboardEntry(format, data->data(format));
    } else {
        dumpForeignClipboard();
    }
    say(QStringLiteral("clipboard-end"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Witness witness;
    witness.show();
    witness.activateWindow();
    witness.setFocus();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QStringList words = QString::fromUtf8(pending.left(end)).split(QLatin1Char(' '));
            pending.remove(0, end + 1);
            const QString command = words.value(0);
            if (command == QLatin1String("clear")) {
                witness.clear();
                say(QStringLiteral("editor-cleared"));
            } else if (command == QLatin1String("focus")) {
                witness.activateWindow();
                witness.setFocus();
            } else if (command == QLatin1String("settext")) {
                witness.setPlainText(unhex(words.value(1)));
            } else if (command == QLatin1String("select-all")) {
                witness.selectAll();
                // What an application does when the user selects text.
                QGuiApplication::clipboard()->setText(witness.textCursor().selectedText(), QClipboard::Selection);
            } else if (command == QLatin1String("own-clipboard")) {
                auto *data = new QMimeData;
                data->setData(QStringLiteral("text/plain"), QByteArray::fromHex(words.value(1).toLatin1()));
                data->setData(QStringLiteral("image/png"), QByteArray::fromHex(words.value(2).toLatin1()));
                QGuiApplication::clipboard()->setMimeData(data);
                say(QStringLiteral("owned"));
            } else if (command == QLatin1String("clear-clipboard")) {
                QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
                say(QStringLiteral("cleared"));
            } else if (command == QLatin1String("clear-primary")) {
                QGuiApplication::clipboard()->clear(QClipboard::Selection);
                say(QStringLiteral("cleared"));
            } else if (command == QLatin1String("stall")) {
                // A busy program: reads nothing for a while.
                say(QStringLiteral("stalling"));
                QThread::msleep(words.value(1).toULong());
            } else if (command == QLatin1String("dump-clipboard")) {
                dumpClipboard();
            }
        }
    });
    return app.exec();
}
