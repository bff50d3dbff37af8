#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// Looks at another process's windows on the test display, as a window
// manager would; the rig runs none, so this also sends the close request a
// window manager would send.
namespace X11Probe {

struct WindowInfo {
    quint64 id = 0;
    bool viewable = false;
    QRect geometry;
    QSize minimumSize;
};

// The window of process `pid` titled `title`, at the top level or inside a
// window manager's frame, if it exists; its geometry in screen coordinates.
std::optional<WindowInfo> findWindow(qint64 pid, const QString &title);

// Sends WM_DELETE_WINDOW, what a window manager sends when the user clicks
// the close button.
bool requestClose(quint64 window);

// The window that has the keyboard focus (0 for none).
quint64 focusedWindow();

// The top-level window highest in the stacking order that is viewable and
// holds the screen point `point` (0 for none).
quint64 topWindowAt(const QPoint &point);

} // namespace X11Probe
