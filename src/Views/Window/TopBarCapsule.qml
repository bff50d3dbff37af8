import QtQuick
import Orvel

// A capsule button of the top bar's right side (language chip, engine tag,
// permissions badge): its row of content with 10 pt on the sides and 5 pt
// above and below, a fill, a 0.5 pt outline and a tooltip. No hover look.
OrvelControl {
    id: capsule

    property color fill
    property color outline
    property string toolTip
    // A popover of the bar is open: the tooltip would cover it.
    property bool popoverOpen: false
    property alias spacing: row.spacing
    default property alias content: row.data

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    focusRadius: height / 2

    Accessible.role: Accessible.Button
    Accessible.name: toolTip

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: capsule.fill
        border.width: 0.5
        border.color: capsule.outline
    }

    Row {
        id: row
        anchors.centerIn: parent
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: capsule.activate() }

    OrvelToolTip {
        below: true
        delay: 700
        text: capsule.toolTip
        visible: hover.hovered && capsule.toolTip !== "" && !capsule.popoverOpen
    }
}
