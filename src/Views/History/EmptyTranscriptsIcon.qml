import QtQuick
import Orvel

// The empty-history drawing: a page with a cut corner and three text lines
// in a soft accent glow; glow and page breathe slowly. Laid out for 80 x 80.
Item {
    id: icon

    property bool breathe: false

    implicitWidth: 80
    implicitHeight: 80

    Component.onCompleted: breathe = true

    // The glow: a radial fade from the accent at 8 % to clear at 40 px.
    Canvas {
        anchors.fill: parent
        scale: icon.breathe ? 1.15 : 0.9
        onPaint: {
            const ctx = getContext("2d")
            const g = ctx.createRadialGradient(width / 2, height / 2, 0, width / 2, height / 2, 40)
            g.addColorStop(0, Theme.opacity(Theme.oAccent, 0.08))
            g.addColorStop(1, "transparent")
            ctx.fillStyle = g
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, Math.min(width, height) / 2, 0, 2 * Math.PI)
            ctx.fill()
        }

        Behavior on scale { NumberAnimation { duration: 4000; easing.type: Easing.InOutSine } }
    }

    Item {
        anchors.centerIn: parent
        width: 36
        height: 46
        scale: icon.breathe ? 1.02 : 0.98

        DocumentShapeItem {
            anchors.fill: parent
            fillColor: Qt.rgba(1, 1, 1, 0.04)
            strokeBright: Theme.opacity(Theme.oAccent, 0.5)
            strokeDim: Theme.opacity(Theme.oAccent, 0.15)
        }

        Column {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 4
            spacing: 4

            Rectangle { width: 18; height: 2; radius: 1; color: Theme.opacity(Theme.oAccent, 0.2) }
            Rectangle { width: 14; height: 2; radius: 1; color: Qt.rgba(1, 1, 1, 0.08) }
            Rectangle { width: 16; height: 2; radius: 1; color: Qt.rgba(1, 1, 1, 0.06) }
        }

        Behavior on scale { NumberAnimation { duration: 4000; easing.type: Easing.InOutSine } }
    }

    SequentialAnimation on breathe {
        running: true
        loops: Animation.Infinite
        PauseAnimation { duration: 4000 }
        PropertyAction { value: false }
        PauseAnimation { duration: 4000 }
        PropertyAction { value: true }
    }
}
