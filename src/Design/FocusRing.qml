import QtQuick
import Orvel

// The keyboard focus ring: an outline 3 pt outside its control with the
// control's own rounding, shown while the control holds the focus and the
// keyboard brought it there (a click shows none). Drawn above the control's
// content. It is accent-coloured, and light around a control filled with the
// accent, where an accent ring would melt into the fill.
Rectangle {
    id: ring

    // The control whose focus is shown; its parent unless told otherwise.
    property Item target: parent
    // The rounding of the control the ring follows.
    property real controlRadius: 12
    property real gap: 3
    // The control is filled with the accent colour.
    property bool onAccent: false

    objectName: "focusRing"
    x: target === parent ? -gap : target.x - gap
    y: target === parent ? -gap : target.y - gap
    width: target.width + 2 * gap
    height: target.height + 2 * gap
    z: 1000
    radius: controlRadius + gap
    color: "transparent"
    border.width: 2
    border.color: onAccent ? Theme.oText1 : Theme.oAccent
    visible: target.activeFocus && FocusVisibility.keyboard

    // A faint inner line keeps the ring apart from what lies beneath it.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: parent.radius - 2
        color: "transparent"
        border.width: 1
        border.color: ring.onAccent ? Theme.oBg : Theme.oBorderFocus
    }
}
