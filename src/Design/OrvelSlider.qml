import QtQuick
import QtQuick.Templates as T
import Orvel

// A horizontal slider: a thin glass track whose part up to the value is
// filled with the tint, and a round light thumb that grows a little under the
// pointer or while dragged. Arrow keys move it by one step; moved() reports
// every change the user makes.
T.Slider {
    id: control

    property color tint: Theme.oAccent

    implicitWidth: 200
    implicitHeight: 22
    padding: 0
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    hoverEnabled: true

    Accessible.role: Accessible.Slider

    background: Item {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: control.availableWidth
        height: 4

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Theme.opacity("white", 0.08)
        }
        Rectangle {
            width: control.handle.x + control.handle.width / 2 - control.leftPadding
            height: parent.height
            radius: height / 2
            color: control.tint
            opacity: control.enabled ? 1 : 0.45
        }
    }

    handle: Item {
        readonly property real diameter: 16
        x: control.leftPadding + control.visualPosition * (control.availableWidth - diameter)
        y: control.topPadding + (control.availableHeight - diameter) / 2
        width: diameter
        height: diameter

        SoftShadow {
            anchors.fill: knob
            anchors.margins: -extent
            anchors.topMargin: -extent + 1
            anchors.bottomMargin: -extent - 1
            radius: 5
            cornerRadius: knob.radius
            color: Theme.opacity("black", 0.4)
        }
        Rectangle {
            id: knob
            anchors.fill: parent
            radius: width / 2
            color: Theme.oText1
            border.width: 2
            border.color: control.tint
            scale: control.pressed ? 1.15 : control.hovered ? 1.08 : 1
            Behavior on scale { SpringNumber { response: 0.25; dampingFraction: 0.8 } }
        }
    }
}
