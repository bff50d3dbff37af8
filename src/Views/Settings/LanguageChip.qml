import QtQuick
import Orvel

// One language of the Language tab: flag, name and short name.
OrvelControl {
    id: chip

    property string name
    property string shortLabel
    property string flagText
    property bool selected: false
    readonly property bool isHovered: hover.hovered
    readonly property color lime: Theme.rodaz

    groupMember: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: name
    Accessible.checkable: true
    Accessible.checked: selected

    implicitHeight: column.implicitHeight + 20
    radius: 12
    color: selected ? Theme.opacity(Theme.rodaz, 0.06) : isHovered ? Theme.oBgGlass : "transparent"
    border.width: 1
    border.color: selected ? Theme.opacity(Theme.rodaz, 0.3)
                           : isHovered ? Theme.oBorder : Theme.opacity(Theme.oBorder, 0.5)

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Row {
            width: parent.width
            spacing: 8
            Text {
                id: flagLabel
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: chip.flagText
                font.pixelSize: 16
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - flagLabel.width - check.width - 16
                text: chip.name
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontRounded
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.oText1
            }
            SymbolIcon {
                id: check
                anchors.verticalCenter: parent.verticalCenter
                visible: chip.selected
                name: "checkmark"
                size: 10
                color: chip.lime
            }
        }

        Text {
            textFormat: Text.PlainText
            text: chip.shortLabel
            font.family: Theme.fontRounded
            font.pixelSize: 10
            font.weight: Font.Medium
            color: Theme.oText4
        }
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: chip.activate() }
}
