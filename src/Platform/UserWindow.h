#pragma once

#include <QPoint>
#include <QtGlobal>

// The window the user works in outside Orvel, and handing the keyboard back
// to it. A Rodaz run acts there: its scripts, keys and typing are meant for
// the user's window, never for Orvel's own. Each call asks the display
// afresh on its own connection, so any thread may call; outside X11 every
// call answers "none" and does nothing.
namespace UserWindow {

// The window with the keyboard focus unless it is one of this process's
// windows; else the topmost visible window of another program (the window
// manager's stacking order, or the display's without one). 0 when none.
quint64 current();

// The window holding the keyboard focus now; 0 for none.
quint64 focused();

// The keyboard focus is in one of this process's windows.
bool focusIsOwn();

// The window (or the frame around it) is one of this process's.
bool isOwn(quint64 window);

// The topmost window at the point (desktop coordinates), or the window
// manager's frame around it, is one of this process's: a click there would
// reach Orvel.
bool isOwnAt(const QPoint &point);

// Asks for the focus on `window`, raised in front: through the window
// manager when there is one, else directly.
void activate(quint64 window);

} // namespace UserWindow
