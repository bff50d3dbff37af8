import QtQuick
import Orvel

// One missing permission in the permissions popover: its symbol, its name and
// an arrow. Hovering tints the row and lights the arrow.
OrvelControl {
    id: row

    required property string icon
    required property string name
    readonly property bool isHovered: hover.hovered

    objectName: "window.permission." + name
    implicitHeight: label.implicitHeight + 18
    focusRadius: 6

    Accessible.name: name

    Rectangle {
        anchors.fill: parent
        color: row.isHovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
    }

    SymbolIcon {
        id: symbol
        x: 14
        width: 18
        anchors.verticalCenter: parent.verticalCenter
        name: row.icon
        size: 11
        color: Theme.oAccent
    }

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.left: symbol.right
        anchors.leftMargin: 10
        anchors.right: arrow.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: row.name
        elide: Text.ElideRight
        color: Theme.oText1
        font.family: Theme.fontRounded
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    SymbolIcon {
        id: arrow
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "arrow.up.right"
        size: 9
        color: row.isHovered ? Theme.oAccent : Theme.oText4
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: row.activate() }
}
