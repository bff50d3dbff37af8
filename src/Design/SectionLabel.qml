import QtQuick
import Orvel

// The upper-case caption above a group of settings or content; no spacing of
// its own.
Item {
    id: section

    property string text

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        textFormat: Text.PlainText
        text: qsTr(section.text).toUpperCase()
        color: Theme.oText4
        font.family: Theme.fontRounded
        font.pixelSize: 11
        font.weight: Font.Bold
        font.letterSpacing: 0.08 * 10.5
    }
}
