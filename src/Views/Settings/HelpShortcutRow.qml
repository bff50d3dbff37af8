import QtQuick
import Orvel

// A shortcut of the Help page: its key caps and what it does.
Rectangle {
    id: row

    property var keys: []
    property string label

    implicitHeight: Math.max(caps.implicitHeight, text.implicitHeight) + 20
    radius: 12
    color: Theme.oBgGlass
    border.width: 1
    border.color: Theme.oBorder

    KeyCapRow {
        id: caps
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        keys: row.keys
        spacing: 4
        capFontSize: 12
        plusFontSize: 11
        capRadius: 6
        capPaddingH: 8
        capPaddingV: 5
    }

    Text {
        id: text
        textFormat: Text.PlainText
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        font.family: Theme.fontRounded
        font.pixelSize: 13
        font.weight: Font.Medium
        color: Theme.oText2
    }
}
