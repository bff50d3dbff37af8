#include "Platform/OverlayWindowSupport.h"

#include "Core/Logging.h"
#include "Platform/DisplaySession.h"
#include "Platform/x11/X11Support.h"

#include <QGuiApplication>
#include <QSet>
#include <QSocketNotifier>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

// Raw button events of the whole display, read on the main thread from a
// connection of its own: they come whichever window is under the pointer and
// whatever grabs the mouse.
class ClickWatch final : public QObject
{
public:
    ClickWatch(X11::Display *display, int opcode, std::function<void()> handler)
        : m_display(display)
        , m_opcode(opcode)
        , m_handler(std::move(handler))
        , m_notifier(ConnectionNumber(display), QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &ClickWatch::readEvents);
    }

    ~ClickWatch() override { X11::closeDisplay(m_display); }

private:
    void readEvents()
    {
        bool outside = false;
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            XGenericEventCookie *cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != m_opcode || !XGetEventData(m_display, cookie))
                continue;
            if (cookie->evtype == XI_RawButtonPress) {
                const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
                // Left and right; the wheel's buttons (4 to 7) are no clicks.
                if ((raw->detail == Button1 || raw->detail == Button3) && !landsInOwnWindow())
                    outside = true;
            }
            XFreeEventData(m_display, cookie);
        }
        if (outside && m_handler)
            m_handler();
    }

    // Follows the pointer from the root down to the deepest window under it;
    // a window manager's frame holds the application's window within it.
    bool landsInOwnWindow() const
    {
        QSet<Window> own;
        for (const QWindow *window : QGuiApplication::allWindows()) {
            if (window->isVisible() && window->handle())
                own.insert(Window(window->winId()));
        }
        Window current = DefaultRootWindow(m_display);
        for (int depth = 0; depth < 32 && current != None; ++depth) {
            if (own.contains(current))
                return true;
            Window root = None, child = None;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned mask = 0;
            if (!XQueryPointer(m_display, current, &root, &child, &rootX, &rootY, &x, &y, &mask))
                return false;
            current = child;
        }
        return false;
    }

    X11::Display *m_display;
    int m_opcode;
    std::function<void()> m_handler;
    QSocketNotifier m_notifier;
};

} // namespace

namespace OverlayWindowSupport {

std::unique_ptr<QObject> watchClicksOutside(std::function<void()> handler)
{
    if (DisplaySession::kind() != DisplaySession::Kind::x11 || !qGuiApp)
        return nullptr;
    QString error;
    X11::Display *display = X11::openDisplay(&error);
    if (!display) {
        qCWarning(lcViews).noquote() << QStringLiteral("[Overlay] Clicks outside are not watched: %1").arg(error);
        return nullptr;
    }
    int opcode = 0, event = 0, errorBase = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &errorBase) ||
        XIQueryVersion(display, &major, &minor) != Success || (major == 2 && minor < 1)) {
        qCWarning(lcViews).noquote() << QStringLiteral("[Overlay] Clicks outside are not watched: no XInput 2.1");
        X11::closeDisplay(display);
        return nullptr;
    }
    // Master devices only: each press once, whichever device made it.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XSync(display, False); // in place before the caller shows anything
    return std::make_unique<ClickWatch>(display, opcode, std::move(handler));
}

} // namespace OverlayWindowSupport
