#pragma once

#include <QImage>

// A picture of the whole desktop for Rodaz, taken on the calling thread.
namespace ScreenCapture {

// Every screen as the desktop lays them out, with the pointer drawn in; a
// null image when no picture can be taken (no display, capture refused).
QImage grabDesktop();

} // namespace ScreenCapture
