#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

// What the desktop looks like right now: the window in front, the pointer
// and the desktop's size. Each call asks the display afresh, on the calling
// thread; nothing is kept.
namespace WindowInfo {

struct FrontWindow {
    // Absent when the window has no name at all.
    std::optional<QString> title;
    // The application's name (its window class, else its process name);
    // absent when neither can be read.
    std::optional<QString> applicationName;
};

// The active window (as the window manager reports it, else the window
// holding the keyboard focus); absent when none.
std::optional<FrontWindow> frontWindow();

// The pointer in desktop coordinates, origin at the top left.
std::optional<QPoint> pointerPosition();

// The whole desktop's size in pixels; absent without a display.
std::optional<QSize> desktopSize();

} // namespace WindowInfo
