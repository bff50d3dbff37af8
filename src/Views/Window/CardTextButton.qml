import QtQuick
import Orvel

// A line of text that is a button on the window's modal cards; no hover look.
OrvelTextButton {
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    font.family: Theme.fontSystem
    font.pixelSize: 11
}
