import QtQuick
import QtQuick.Window
import Orvel

// The chrome's hairline: white at 0.06, half a point thick on a dense screen
// and one pixel on a screen of scale 1 (thinner would not be drawn there).
Rectangle {
    implicitHeight: Math.max(0.5, 1 / Screen.devicePixelRatio)
    height: implicitHeight
    color: Theme.hairline
}
