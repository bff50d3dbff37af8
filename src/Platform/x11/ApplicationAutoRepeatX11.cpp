/*
 * Asks the X server to report a held key on Qt's connection as repeated presses with no releases
 * in between, and logs when the server cannot.
 */
#include "Platform/GlobalKeyListener.h"

#include "Core/Logging.h"
#include "Platform/DisplaySession.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

// Per client: Qt's own connection, the one Orvel's windows get their keys on.
void GlobalKeyEvent::makeApplicationAutoRepeatDetectable()
{
    if (DisplaySession::kind() != DisplaySession::Kind::x11 || !qGuiApp)
        return;
    // Null when Qt runs on a platform plugin other than xcb, even though the environment names an
    // X11 display.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ::Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    if (!supported)
        qCInfo(lcHotkeys).noquote()
            << QStringLiteral("[HotkeyService] The display repeats held keys with releases; they are told apart by their time");
}
