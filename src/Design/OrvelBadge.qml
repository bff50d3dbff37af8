import QtQuick
import Orvel

// A small coloured capsule with an upper-case word: accent, green or orange
// (Theme.Accent, Theme.Green, Theme.Orange).
Rectangle {
    id: badge

    property string text
    property int variant: Theme.Accent

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: Theme.badgeBackground(variant)

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: qsTr(badge.text).toUpperCase()
        color: Theme.badgeForeground(badge.variant)
        font.family: Theme.fontRounded
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 0.03 * 10
    }
}
