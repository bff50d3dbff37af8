import QtQuick
import Orvel

// One rail entry: symbol and label on a rounded fill that shows the accent
// when lit and a faint white while hovered.
OrvelControl {
    id: button

    property string tab
    property string icon
    property string label
    property bool isActive: false
    readonly property bool isHovered: hover.hovered

    implicitHeight: row.implicitHeight + 16
    radius: 8
    color: isActive ? Theme.opacity(Theme.oAccent, 0.10)
                    : isHovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent"

    Accessible.role: Accessible.PageTab
    Accessible.name: label
    Accessible.selectable: true
    Accessible.selected: isActive
    objectName: "settings.rail." + tab

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 10
        spacing: 9

        SymbolIcon {
            width: 18
            anchors.verticalCenter: parent.verticalCenter
            name: button.icon
            size: 12
            color: button.isActive ? Theme.oAccent : Theme.oText3
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            font.family: Theme.fontRounded
            font.pixelSize: 13
            font.weight: button.isActive ? Font.DemiBold : Font.Medium
            color: button.isActive ? Theme.oText1 : Theme.oText3
        }
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: button.activate() }
}
