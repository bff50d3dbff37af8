import QtQuick
import Orvel

// The secondary button: glass fill, hairline border, grey text that turns
// white under the pointer, where the button also shrinks slightly.
OrvelControl {
    id: control

    property string title

    readonly property bool isHovered: hover.hovered

    implicitWidth: label.implicitWidth + 40
    implicitHeight: label.implicitHeight + 20

    scale: isHovered ? 0.98 : 1
    Behavior on scale { SpringNumber { response: 0.2; dampingFraction: 0.8 } }

    Accessible.role: Accessible.Button
    Accessible.name: qsTr(title)

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: control.isHovered ? Theme.oBgGlassStrong : Theme.oBgGlass
        border.width: 1
        border.color: control.isHovered ? Theme.oBorderHover : Theme.oBorder
        Behavior on color { SpringColor { response: 0.2; dampingFraction: 0.8 } }
        Behavior on border.color { SpringColor { response: 0.2; dampingFraction: 0.8 } }
    }

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: qsTr(control.title)
        color: control.isHovered ? Theme.oText1 : Theme.oText2
        font.family: Theme.fontRounded
        font.pixelSize: 13
        font.weight: Font.DemiBold
        Behavior on color { SpringColor { response: 0.2; dampingFraction: 0.8 } }
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        onTapped: control.activate()
    }
}
