import QtQuick
import Orvel

// Key caps joined by "+", as a shortcut is shown in the settings.
Row {
    id: row

    property var keys: []
    property color highlight: Theme.oBorder
    property real capFontSize: 14
    property real plusFontSize: 14
    property real capRadius: 8
    property real capPaddingH: 12
    property real capPaddingV: 8

    spacing: 8

    Repeater {
        model: row.keys
        delegate: Row {
            required property string modelData
            required property int index
            spacing: row.spacing

            Text {
                visible: index > 0
                anchors.verticalCenter: parent.verticalCenter
                text: "+"
                font.family: Theme.fontRounded
                font.pixelSize: row.plusFontSize
                font.weight: Font.DemiBold
                color: Theme.oText4
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: capText.implicitWidth + 2 * row.capPaddingH
                height: capText.implicitHeight + 2 * row.capPaddingV
                radius: row.capRadius
                color: Theme.oBgGlassStrong
                border.width: 1
                border.color: row.highlight

                Text {
                    id: capText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: modelData
                    font.family: Theme.fontMono
                    font.pixelSize: row.capFontSize
                    font.bold: true
                    color: Theme.oText1
                }
            }
        }
    }
}
