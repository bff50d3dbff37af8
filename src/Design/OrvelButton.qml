import QtQuick
import Orvel

// The primary button: a yellow slab with black bold text, optionally with a
// leading symbol and stretched to the full width. Under the pointer (only
// while enabled) it glows, brightens and grows slightly; disabled it greys out
// and ignores clicks. Hover is tracked also while disabled, so enabling it
// under the pointer shows the hover look at once.
OrvelControl {
    id: control

    property string title
    property string icon
    property bool fullWidth: false

    readonly property bool isHovered: hover.hovered
    readonly property bool hot: isHovered && isEnabled
    readonly property color foreground: isEnabled ? "black" : Theme.oText4

    implicitWidth: content.implicitWidth + 48
    implicitHeight: content.implicitHeight + 24
    width: fullWidth && parent ? parent.width : implicitWidth
    accentFilled: isEnabled

    scale: hot ? 1.02 : 1
    Behavior on scale { SpringNumber { response: 0.3; dampingFraction: 0.7 } }

    Accessible.role: Accessible.Button
    Accessible.name: qsTr(title)

    SoftShadow {
        anchors.fill: slab
        anchors.margins: -extent
        color: Theme.opacity(Theme.oAccent, 0.3)
        radius: 32
        cornerRadius: slab.radius
        opacity: control.hot ? 1 : 0
        Behavior on opacity { SpringNumber { response: 0.3; dampingFraction: 0.7 } }
    }

    Rectangle {
        id: slab
        anchors.fill: parent
        radius: 12
        color: control.isEnabled ? Theme.oAccent : Theme.opacity("white", 0.08)

        // Brightness +0.05 while hot.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "white"
            opacity: control.hot ? 0.05 : 0
            Behavior on opacity { SpringNumber { response: 0.3; dampingFraction: 0.7 } }
        }
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.icon !== ""
            name: control.icon
            size: 12
            color: control.foreground
            scale: control.hot ? 1.05 : 1
            Behavior on scale { SpringNumber { response: 0.3; dampingFraction: 0.7 } }
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr(control.title)
            color: control.foreground
            font.family: Theme.fontRounded
            font.pixelSize: 14
            font.weight: Font.Bold
            font.letterSpacing: -0.01 * 13.5
        }
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        enabled: control.isEnabled
        onTapped: control.activate()
    }
}
