/*
 * Works out from environment variables which kind of session this is, and on X11 asks the display
 * itself what it supports. The kind gates the rest: a connection is opened only for X11, and each
 * check opens its own and closes it before returning. The answer about extensions is kept per
 * display name, while the window manager is looked for again on each call.
 */
#include "Platform/DisplaySession.h"

#include "Platform/x11/X11Support.h"

#include <QHash>

#include <mutex>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace DisplaySession {
namespace {

// Empty when the display offers what Orvel needs, else the reason.
// `connected` tells whether the display answered at all.
QString probeDisplay(bool *connected)
{
    QString error;
    X11::Display *display = X11::openDisplay(&error);
    *connected = display != nullptr;
    if (!display)
        return error;
    QString problem;
    int event = 0, errorBase = 0, major = 0, minor = 0, opcode = 0;
    if (!XTestQueryExtension(display, &event, &errorBase, &major, &minor)) {
        problem = QStringLiteral("The X11 display has no XTEST extension");
    } else if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &errorBase)) {
        problem = QStringLiteral("The X11 display has no XInput extension");
    } else {
        // The call takes the version wanted and writes back the one the server agrees to: 2.0 is
        // turned down here, 2.1 and 2.2 pass.
        int xiMajor = 2, xiMinor = 2;
        if (XIQueryVersion(display, &xiMajor, &xiMinor) != Success || xiMajor < 2 || (xiMajor == 2 && xiMinor < 1))
            problem = QStringLiteral("The X11 display's XInput extension is older than 2.1");
    }
    X11::closeDisplay(display);
    return problem;
}

} // namespace

Kind kind()
{
    // Wayland is tested first because its sessions commonly set DISPLAY too, for XWayland, and
    // would otherwise count as X11.
    if (!qgetenv("WAYLAND_DISPLAY").isEmpty() || qgetenv("XDG_SESSION_TYPE") == "wayland")
        return Kind::wayland;
    if (!qgetenv("DISPLAY").isEmpty())
        return Kind::x11;
    return Kind::none;
}

QString inputControlProblem()
{
    switch (kind()) {
    case Kind::wayland:
        return QStringLiteral("This is a Wayland session: global shortcuts and typing need an X11 session");
    case Kind::none:
        return QStringLiteral("No X11 display: global shortcuts and typing need an X11 session");
    case Kind::x11:
        break;
    }
    static std::mutex mutex;
    static QHash<QByteArray, QString> probed;
    const QByteArray name = qgetenv("DISPLAY");
    // Held through the probe as well: a second thread waits here and then finds the stored answer,
    // if the display gave one.
    std::lock_guard lock(mutex);
    auto it = probed.find(name);
    if (it != probed.end())
        return *it;
    bool connected = false;
    const QString problem = probeDisplay(&connected);
    if (connected) // a display that did not answer may come up later
        probed.insert(name, problem);
    return problem;
}

bool hasInputControl()
{
    return inputControlProblem().isEmpty();
}

bool hasWindowManager()
{
    if (kind() != Kind::x11)
        return false;
    X11::Display *display = X11::openDisplay(nullptr);
    if (!display)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    // The window a window's check property names; 0 for none, or when the
    // window is gone (a window manager that ended may leave the root's
    // property behind).
    const auto checkWindow = [display, check](Window window) -> Window {
        X11::ErrorTrap trap(display);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        Window named = 0;
        const int status =
            XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
        // Xlib hands over format 32 items as unsigned long, 8 bytes each on 64-bit Linux, hence
        // the cast below.
        if (status == Success && data && type == XA_WINDOW && format == 32 && count == 1)
            named = Window(*reinterpret_cast<unsigned long *>(data));
        if (data)
            XFree(data);
        return trap.finish() == 0 ? named : 0;
    };
    // The root names a child window, which must name itself in turn: a root property of 5 counts
    // only if window 5 also holds 5.
    const Window child = checkWindow(DefaultRootWindow(display));
    const bool present = child != 0 && checkWindow(child) == child;
    X11::closeDisplay(display);
    return present;
}

} // namespace DisplaySession
