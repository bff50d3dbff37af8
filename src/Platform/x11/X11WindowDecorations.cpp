/*
 * Asks the X11 window manager for a dark frame by writing one text property on the given window,
 * over a connection opened and closed within the call.
 */
#include "Platform/WindowDecorations.h"

#include "Platform/DisplaySession.h"
#include "Platform/x11/X11Support.h"

#include <QByteArray>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace WindowDecorations {

void requestDark(QWindow *window)
{
    if (!window || DisplaySession::kind() != DisplaySession::Kind::x11)
        return;
    QString error;
    X11::Display *display = X11::openDisplay(&error);
    if (!display)
        return;
    // _GTK_THEME_VARIANT is what window managers that draw dark frames read.
    const Atom property = XInternAtom(display, "_GTK_THEME_VARIANT", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const QByteArray value("dark");
    // Format 8 makes the length a count of bytes: the four of "dark", without the terminating
    // null.
    XChangeProperty(display, static_cast<Window>(window->winId()), property, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(value.constData()), value.size());
    XFlush(display);
    X11::closeDisplay(display);
}

} // namespace WindowDecorations
