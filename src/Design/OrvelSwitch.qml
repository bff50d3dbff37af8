import QtQuick
import QtQuick.Templates as T
import Orvel

// An on/off switch: a capsule track filled with the tint when on, a round
// thumb that slides to the on side. A click, Space or Return flips it and
// emits toggled(); `checked` is set by the owner's binding.
T.Switch {
    id: control

    property color tint: Theme.oAccent

    implicitWidth: 38
    implicitHeight: 22
    padding: 0
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    hoverEnabled: true

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked

    Keys.onReturnPressed: { control.toggle(); control.toggled() }
    Keys.onEnterPressed: { control.toggle(); control.toggled() }

    indicator: Rectangle {
        id: track
        anchors.fill: parent
        radius: height / 2
        color: control.checked ? control.tint : Theme.opacity("white", control.hovered ? 0.16 : 0.12)
        border.width: control.checked ? 0 : 1
        border.color: Theme.oBorder
        opacity: control.enabled ? 1 : 0.45
        Behavior on color { ColorAnimation { duration: 150; easing: Motion.easeOut } }

        SoftShadow {
            anchors.fill: thumb
            anchors.margins: -extent
            anchors.topMargin: -extent + 1
            anchors.bottomMargin: -extent - 1
            radius: 4
            cornerRadius: thumb.radius
            color: Theme.opacity("black", 0.35)
        }

        Rectangle {
            id: thumb
            width: track.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.checked ? track.width - width - 2 : 2
            color: control.checked ? Theme.oText1 : Theme.oText2
            Behavior on x { SpringNumber { response: 0.25; dampingFraction: 0.8 } }
        }
    }

    contentItem: Item {}
}
