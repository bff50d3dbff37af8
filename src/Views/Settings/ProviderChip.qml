import QtQuick
import Orvel

// A capsule choice of the Model page.
OrvelControl {
    id: chip

    property string title
    property bool isSelected: false
    readonly property bool isHovered: hover.hovered

    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: isSelected

    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 16
    radius: height / 2
    color: isSelected ? Theme.opacity(Theme.oAccent, 0.12)
                      : isHovered ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(1, 1, 1, 0.02)
    border.width: isSelected ? 1 : 0.5
    border.color: isSelected ? Theme.opacity(Theme.oAccent, 0.35) : Theme.oBorder

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: chip.title
        font.family: Theme.fontRounded
        font.pixelSize: 13
        font.bold: true
        color: chip.isSelected ? Theme.oAccent : Theme.oText3
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: chip.activate() }
}
