import QtQuick
import Orvel

// One provider of the Rodaz tab: its mark, name and default model.
OrvelControl {
    id: tile

    property string providerId
    property string name
    property string defaultModel
    property bool isActive: false
    readonly property bool isHovered: hover.hovered

    groupMember: true
    tabStop: isActive
    Accessible.role: Accessible.RadioButton
    Accessible.name: name
    Accessible.checkable: true
    Accessible.checked: isActive

    objectName: "settings.rodaz.provider." + providerId
    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: isActive ? Theme.opacity(Theme.rodaz, 0.03) : isHovered ? Theme.oBgGlassStrong : Theme.oBgGlass
    border.width: 1
    border.color: isActive ? Theme.opacity(Theme.rodaz, 0.3) : isHovered ? Theme.oBorderHover : Theme.oBorder

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 12
        spacing: 8

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 32
            height: 32
            radius: 8
            color: Theme.opacity(tile.isActive ? Theme.rodaz : Theme.oText2, 0.12)
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: tile.name.charAt(0)
                font.family: Theme.fontRounded
                font.pixelSize: 16
                font.bold: true
                color: tile.isActive ? Theme.rodaz : Theme.oText2
            }
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.name
            font.family: Theme.fontSystem
            font.pixelSize: 12
            font.bold: true
            color: Theme.oText1
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.defaultModel
            elide: Text.ElideRight
            font.family: Theme.fontSystem
            font.pixelSize: 10
            font.weight: Font.Medium
            color: Theme.oText4
        }
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: tile.activate() }
}
