/*
 * Asks the X server about windows, including those of other processes: finds one by process id and
 * title, requests its closing, and reports the focused window or the topmost one at a point. Each
 * public function opens its own connection, which DisplayHandle closes on return, and gives an
 * empty, zero or false result when no display can be opened. findWindow() leaves the walk through
 * the window tree to search(), which reads the properties through cardinal() and title().
 */
#include "X11Probe.h"

#include <QByteArray>

#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace X11Probe {

namespace {

struct DisplayCloser {
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

std::optional<long> cardinal(Display *display, Window window, const char *name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success || !data)
        return std::nullopt;
    std::optional<long> value;
    // Xlib hands out format 32 items as an array of long, even where long has 64 bits, hence the
    // cast. A property of another type comes back with no items and gives nullopt.
    if (format == 32 && count == 1)
        value = *reinterpret_cast<long *>(data);
    XFree(data);
    return value;
}

QString title(Display *display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const Atom property = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // The length is counted in 32-bit units: 256 of them are at most 1024 bytes of title.
    if (XGetWindowProperty(display, window, property, 0, 256, False, utf8, &type, &format, &count, &after,
                           &data) != Success || !data)
        return {};
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
    XFree(data);
    return text;
}

} // namespace

namespace {

// The window of `pid` titled `wanted` among `parent`'s children, or inside
// them down to `depth` levels (a window manager's frames hold the clients).
std::optional<WindowInfo> search(Display *display, Window parentWindow, qint64 pid, const QString &wanted, int depth)
{
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parentWindow, &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<WindowInfo> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        const Window window = children[i];
        // A window without the process id property gives nullopt, which compares unequal to any
        // pid and so is passed over.
        if (cardinal(display, window, "_NET_WM_PID") != pid || title(display, window) != wanted) {
            if (depth > 0)
                found = search(display, window, pid, wanted, depth - 1);
            continue;
        }
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            continue;
        WindowInfo info;
        info.id = window;
        info.viewable = attributes.map_state == IsViewable;
        int x = attributes.x, y = attributes.y;
        Window child = 0;
        // The attributes give a position relative to the parent, often a frame. Translating the
        // window's origin gives root coordinates: a client at (4, 28) in a borderless frame at
        // (100, 50) ends up at (104, 78).
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
        info.geometry = QRect(x, y, attributes.width, attributes.height);
        XSizeHints hints;
        long supplied = 0;
        // The hint counts only if the client set the flag; otherwise minimumSize keeps its
        // default.
        if (XGetWMNormalHints(display, window, &hints, &supplied) && (hints.flags & PMinSize))
            info.minimumSize = QSize(hints.min_width, hints.min_height);
        found = info;
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

std::optional<WindowInfo> findWindow(qint64 pid, const QString &wanted)
{
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display)
        return std::nullopt;
    // Depth 2 covers the root's children and two levels beneath them.
    return search(display.get(), DefaultRootWindow(display.get()), pid, wanted, 2);
}

bool requestClose(quint64 window)
{
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window. The result
    // tells that it was sent, not that the window closed.
    const bool sent = XSendEvent(display.get(), window, False, NoEventMask, &event);
    XFlush(display.get());
    return sent;
}

quint64 focusedWindow()
{
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display)
        return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display.get(), &focus, &revert);
    // PointerRoot means that focus follows the pointer, so no single window has it; None is
    // already 0.
    return focus == PointerRoot ? 0 : quint64(focus);
}

quint64 topWindowAt(const QPoint &point)
{
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display)
        return 0;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count))
        return 0;
    quint64 top = 0;
    // Children come bottom first.
    for (unsigned int i = count; i-- > 0 && !top;) {
        XWindowAttributes attributes;
        // InputOnly windows are never visible, so they don't hide what lies below them.
        if (!XGetWindowAttributes(display.get(), children[i], &attributes) || attributes.map_state != IsViewable
            || attributes.c_class == InputOnly)
            continue;
        // Children of the root have root coordinates already. The result may therefore be a window
        // manager's frame rather than the client inside it.
        if (QRect(attributes.x, attributes.y, attributes.width, attributes.height).contains(point))
            top = children[i];
    }
    if (children)
        XFree(children);
    return top;
}

} // namespace X11Probe
