import QtQuick
import Orvel

// A selectable row of the Rodaz tab (a model, a trust mode): lime when
// chosen, glass while hovered.
OrvelControl {
    id: row

    property string title
    property string subtitle
    property bool subtitleMono: false
    property string icon
    property color iconColor: Theme.oText2
    property bool isSelected: false
    property real verticalPadding: 10
    readonly property bool isHovered: hover.hovered

    groupMember: true
    tabStop: isSelected
    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: isSelected

    implicitHeight: Math.max(texts.implicitHeight, iconItem.visible ? 28 : 0) + 2 * verticalPadding
    radius: 12
    color: isSelected ? Theme.opacity(Theme.rodaz, 0.04) : isHovered ? Theme.oBgGlass : "transparent"
    border.width: isSelected || isHovered ? 1 : 0
    border.color: isSelected ? Theme.opacity(Theme.rodaz, 0.2) : Theme.oBorder

    SymbolIcon {
        id: iconItem
        visible: row.icon.length > 0
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        name: row.icon
        size: 18
        color: row.iconColor
    }

    Column {
        id: texts
        anchors.left: iconItem.visible ? iconItem.right : parent.left
        anchors.leftMargin: iconItem.visible ? 12 : 14
        anchors.right: check.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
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
            visible: row.subtitle.length > 0
            text: row.subtitle
            elide: Text.ElideRight
            font.family: row.subtitleMono ? Theme.fontMono : Theme.fontSystem
            font.pixelSize: row.subtitleMono ? 11 : 12
            font.weight: Font.Medium
            color: Theme.oText4
        }
    }

    SymbolIcon {
        id: check
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: row.isSelected
        name: "checkmark.circle.fill"
        size: 16
        color: Theme.rodaz
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: row.activate() }
}
