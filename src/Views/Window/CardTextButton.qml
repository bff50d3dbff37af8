import QtQuick
import Orvel

// A line of text that is a button on the window's modal cards; no hover look.
Text {
    id: button

    signal clicked()

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    font.family: Theme.fontSystem
    font.pixelSize: 11

    Accessible.role: Accessible.Button
    Accessible.name: text

    TapHandler { onTapped: button.clicked() }
}
