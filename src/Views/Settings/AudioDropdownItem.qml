import QtQuick
import Orvel

// One row of the audio input list.
OrvelControl {
    id: item

    property string label
    property bool selected: false
    readonly property bool isHovered: hover.hovered

    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected
    groupMember: true
    tabStop: selected

    implicitHeight: text.implicitHeight + 18
    color: isHovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent"

    Text {
        id: text
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.right: check.left
        anchors.verticalCenter: parent.verticalCenter
        text: item.label
        elide: Text.ElideRight
        font.family: Theme.fontRounded
        font.pixelSize: 13
        font.weight: item.selected ? Font.DemiBold : Font.Medium
        color: item.selected ? Theme.oText1 : Theme.oText2
    }

    SymbolIcon {
        id: check
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: item.selected
        name: "checkmark"
        size: 10
        color: Theme.oAccent
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: item.activate() }
}
