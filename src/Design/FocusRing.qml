import QtQuick
import Orvel

// The keyboard focus ring: an accent outline 3 pt outside its control with
// the control's own rounding, shown while the control holds the focus and
// the keyboard brought it there (a click shows none). Drawn above the
// control's content.
Rectangle {
    id: ring

    // The control whose focus is shown; its parent unless told otherwise.
    property Item target: parent
    // The rounding of the control the ring follows.
    property real controlRadius: 12
    property real gap: 3

    objectName: "focusRing"
    x: target === parent ? -gap : target.x - gap
    y: target === parent ? -gap : target.y - gap
    width: target.width + 2 * gap
    height: target.height + 2 * gap
    z: 1000
    radius: controlRadius + gap
    color: "transparent"
    border.width: 2
    border.color: Theme.oAccent
    visible: target.activeFocus && FocusVisibility.keyboard

    // A faint inner glow keeps the ring readable over accent-coloured controls.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: parent.radius - 2
        color: "transparent"
        border.width: 1
        border.color: Theme.oBorderFocus
    }
}
