#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;
class QWindow;

// What Orvel's floating windows ask of the window system: to stay above the
// others on every desktop and out of the task bar, whether the desktop draws
// per-pixel transparency, and who has the keyboard focus. Outside X11 each
// call does nothing and answers "no".
namespace OverlayWindowSupport {

// Above the other windows, on all desktops, in no task bar or pager. Set on
// the window before every show: the window manager forgets these hints when
// the window is hidden.
void prepareToShow(QWindow *window);

// The window takes pointer input wherever it is drawn (its whole shape, or
// its whole rectangle without a mask), whatever size it has now or later.
// Qt gives a window that stops ignoring the mouse an input region of the
// size it has at that moment, which then stays as it is when the window
// grows: call this after each such change.
void takeInputOverWholeShape(QWindow *window);

// A compositing manager runs (it owns _NET_WM_CM_S<screen>): translucent
// windows work. Without one the overlays keep their shapes with a mask.
bool hasCompositor();

// The window that has the keyboard focus now (0 for none), and giving it
// back later: through the window manager when there is one, else directly.
quint64 focusedWindow();
void restoreFocus(quint64 window);

// Calls `handler` on the main thread after each left or right mouse press on
// the display that lands outside every visible window of this application,
// for as long as the returned object lives. None when the desktop cannot
// tell (no X11 display, or no XInput 2.1).
std::unique_ptr<QObject> watchClicksOutside(std::function<void()> handler);

} // namespace OverlayWindowSupport
