#pragma once

class QWindow;

// What Orvel may ask of the window manager about its windows' frames.
namespace WindowDecorations {

// Asks for the frame's dark variant (a dark title bar where the window
// manager follows the hint); nothing outside X11.
void requestDark(QWindow *window);

} // namespace WindowDecorations
