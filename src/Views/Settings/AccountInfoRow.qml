import QtQuick
import Orvel

// A line of the About card: what, on the left; its value, on the right.
Item {
    id: row

    property string label
    property string value

    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight) + 20

    Text {
        id: labelText
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        font.family: Theme.fontRounded
        font.pixelSize: 13
        font.weight: Font.Medium
        color: Theme.oText3
    }

    Text {
        id: valueText
        textFormat: Text.PlainText
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.left: labelText.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideLeft
        text: row.value
        font.family: Theme.fontRounded
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.oText1
    }
}
