import QtQuick
import Orvel

// The yellow button of the window's modal cards: the full width less 24 pt
// on each side, the title in black 13 pt semibold with 10 pt above and below,
// on oAccent rounded 10 pt. No hover look.
OrvelControl {
    id: button

    property string title

    x: 24
    width: parent ? parent.width - 48 : implicitWidth
    implicitWidth: label.implicitWidth + 48
    height: label.implicitHeight + 20
    focusRadius: 10
    accentFilled: true

    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.oAccent
    }

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: button.title
        color: "black"
        font.family: Theme.fontSystem
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    TapHandler { onTapped: button.activate() }
}
