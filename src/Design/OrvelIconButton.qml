import QtQuick
import Orvel

// A square button showing only a symbol; a glass square appears behind it
// under the pointer, at once (no animation). The corner radius stays 12
// whatever the size.
OrvelControl {
    id: control

    property string icon
    property real size: 28

    // What the button does, for screen readers ("Copy", "Delete").
    property string label

    readonly property bool isHovered: hover.hovered

    implicitWidth: size
    focusRadius: Math.min(12, width / 2, height / 2)
    implicitHeight: size

    Accessible.role: Accessible.Button
    Accessible.name: label !== "" ? qsTr(label) : icon

    Rectangle {
        anchors.fill: parent
        radius: Math.min(12, width / 2, height / 2)
        color: control.isHovered ? Theme.oBgGlassStrong : "transparent"
    }

    SymbolIcon {
        anchors.centerIn: parent
        name: control.icon
        size: control.size * 0.42
        color: control.isHovered ? Theme.oText2 : Theme.oText3
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        onTapped: control.activate()
    }
}
