import QtQuick
import Orvel

// A line of text that is a button ("Reset", "Skip", "Show all"): the caller
// styles the text; the button brings the keys, the name and the focus ring.
OrvelControl {
    id: button

    property alias text: label.text
    property alias color: label.color
    property alias font: label.font
    property alias topPadding: label.topPadding
    property alias bottomPadding: label.bottomPadding
    property alias leftPadding: label.leftPadding
    property alias rightPadding: label.rightPadding

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    focusRadius: 4

    Accessible.name: label.text

    Text {
        id: label
        textFormat: Text.PlainText
        width: button.width
        font.family: Theme.fontRounded
    }

    TapHandler { onTapped: button.activate() }
}
