import QtQuick
import Orvel

// One tip of the modes phase.
Rectangle {
    id: tip

    property string icon
    property string title
    property string subtitle

    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: Theme.oBgCard
    border.color: Theme.oBorder
    border.width: 1

    Row {
        id: row
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 24
        spacing: 12
        Rectangle {
            width: 32
            height: 32
            radius: 8
            color: Theme.oAccentDim
            SymbolIcon { anchors.centerIn: parent; name: tip.icon; size: 16; color: Theme.oAccent }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 44
            spacing: 2
            Text {
                textFormat: Text.PlainText
                text: tip.title
                font.family: Theme.fontSystem
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.oText1
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: tip.subtitle
                wrapMode: Text.Wrap
                maximumLineCount: 2
                font.family: Theme.fontSystem
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Theme.oText3
            }
        }
    }
}
