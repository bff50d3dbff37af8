import QtQuick
import Orvel

// An entry of "Getting Started": a tinted symbol tile, a title and a text.
Rectangle {
    id: row

    property string icon
    property color iconColor: Theme.oAccent
    property string title
    property string description

    implicitHeight: Math.max(tile.height, texts.implicitHeight) + 28
    radius: 12
    color: Theme.oBgGlass
    border.width: 1
    border.color: Theme.oBorder

    Rectangle {
        id: tile
        x: 14
        y: 14
        width: 32
        height: 32
        radius: 8
        color: Theme.opacity(row.iconColor, 0.10)
        SymbolIcon {
            anchors.centerIn: parent
            name: row.icon
            size: 14
            color: row.iconColor
        }
    }

    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 14
        spacing: 3
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: row.title
            wrapMode: Text.Wrap
            font.family: Theme.fontRounded
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.oText1
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: row.description
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize * 1.25 + 2
            font.family: Theme.fontRounded
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.oText3
        }
    }
}
