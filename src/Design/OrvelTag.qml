import QtQuick
import Orvel

// A small neutral capsule with a word, case kept.
Rectangle {
    id: tag

    property string text

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Theme.oBgGlassStrong

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: qsTr(tag.text)
        color: Theme.oText3
        font.family: Theme.fontRounded
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
}
