import QtQuick
import Orvel

// One row of the system setup list (a tool, or the application scan): a
// tinted symbol tile, a title and a detail line, and a status mark on the
// right, which is a spinner, a symbol, or a symbol with a short text.
Item {
    id: row

    property string icon
    property color tint: Theme.oText4
    property string title
    property string detail
    property bool busy: false
    property string markSymbol
    property color markColor: Theme.oGreen
    property string markText
    property color markTextColor: Theme.oText4

    implicitHeight: Math.max(32, texts.implicitHeight) + 20

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.opacity("white", 0.02)
        border.width: 1
        border.color: Theme.opacity(Theme.oBorder, 0.5)
    }

    Row {
        id: content
        x: 12
        width: parent.width - 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Rectangle {
            id: tile
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 8
            color: Theme.opacity(row.tint, 0.1)
            SymbolIcon {
                anchors.centerIn: parent
                name: row.icon
                size: 13
                color: row.tint
            }
        }

        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - tile.width - mark.width - 2 * content.spacing
            spacing: 1
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: row.title
                elide: Text.ElideRight
                font.family: Theme.fontSystem
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.oText1
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: row.detail
                elide: Text.ElideRight
                font.family: Theme.fontSystem
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Theme.oText3
            }
        }

        Row {
            id: mark
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            SmallSpinner {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.busy
            }
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.busy && row.markSymbol !== ""
                name: row.markSymbol
                size: 15
                color: row.markColor
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.busy && row.markText !== ""
                text: row.markText
                font.family: Theme.fontSystem
                font.pixelSize: 10
                font.weight: Font.Medium
                color: row.markTextColor
            }
        }
    }
}
