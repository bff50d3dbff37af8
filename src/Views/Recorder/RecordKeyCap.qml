import QtQuick
import Orvel

// One key of the push-to-talk shortcut in the record screen's hint line.
Rectangle {
    id: cap

    property string label

    implicitWidth: text.implicitWidth + 14
    implicitHeight: text.implicitHeight + 6
    radius: 5
    color: Theme.oBgRaised
    border.width: 0.5
    border.color: Theme.oBorderHover

    Text {
        id: text
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: cap.label
        color: Theme.oText2
        font.family: Theme.fontMono
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
}
