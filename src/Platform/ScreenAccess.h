#pragma once

// Whether Orvel can take pictures of the desktop.
namespace ScreenAccess {

// True when a 1x1 grab of the root window of $DISPLAY returns a picture.
bool canGrabRoot();

} // namespace ScreenAccess
