#pragma once

#include <QString>

// What kind of graphical session Orvel runs in, decided in this one place.
// Global shortcuts and synthetic input need an X11 display with the XTEST
// extension (synthetic keys and mouse) and XInput 2.1 or later (raw key
// events, which show the keys the user holds whatever has the focus or grabs
// the keyboard). Under Wayland these are not available to Orvel.
namespace DisplaySession {

enum class Kind { none, x11, wayland };

// Wayland when the session says so (WAYLAND_DISPLAY or XDG_SESSION_TYPE),
// else X11 when DISPLAY is set, else none.
Kind kind();

// The X11 display can be reached and has XTEST and XInput 2.1+. Read from the
// environment at each call; the display itself is asked once per DISPLAY.
bool hasInputControl();

// Why hasInputControl() is false, as one sentence; empty when it is true.
QString inputControlProblem();

// A window manager runs on the X11 display (it announces itself through
// _NET_SUPPORTING_WM_CHECK), so a window can be minimised and brought back
// from the window manager's own list. Asked anew at each call.
bool hasWindowManager();

} // namespace DisplaySession
