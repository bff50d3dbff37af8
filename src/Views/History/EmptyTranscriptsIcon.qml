import QtQuick
import Orvel

// The empty-history drawing: a page with a cut corner and three text lines
// in a soft accent glow. Once shown, glow and page breathe (3 s each way)
// and the page's outline shimmers (4 s each way). Laid out for 80 x 80.
Item {
    id: icon

    property bool breathe: false
    property bool shimmer: false
    // 0 at rest, 1 fully breathed in.
    readonly property real breath: breathing.value

    implicitWidth: 80
    implicitHeight: 80

    Component.onCompleted: {
        breathe = true
        shimmer = true
    }

    // Both loops stand still while nobody looks at the window.
    AmbientWave {
        id: breathing
        period: 6000
        running: icon.breathe && icon.visible && AmbientMotion.allowed
    }
    AmbientWave {
        id: shimmering
        period: 8000
        eased: false
        running: icon.shimmer && icon.visible && AmbientMotion.allowed
    }

    // The glow: a radial fade from the accent at 8 % to clear at 40 px.
    Canvas {
        anchors.fill: parent
        scale: 0.9 + 0.25 * icon.breath
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const g = ctx.createRadialGradient(width / 2, height / 2, 0, width / 2, height / 2, 40)
            g.addColorStop(0, Theme.opacity(Theme.oAccent, 0.08))
            g.addColorStop(1, "transparent")
            ctx.fillStyle = g
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, Math.min(width, height) / 2, 0, 2 * Math.PI)
            ctx.fill()
        }
    }

    Item {
        anchors.centerIn: parent
        width: 36
        height: 46
        scale: 0.98 + 0.04 * icon.breath

        DocumentShapeItem {
            id: page
            anchors.fill: parent
            fillColor: Qt.rgba(1, 1, 1, 0.04)
            strokeBright: Theme.opacity(Theme.oAccent, 0.5)
            strokeDim: Theme.opacity(Theme.oAccent, 0.15)
            shimmer: shimmering.value
        }

        Column {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 4
            spacing: 4

            Rectangle { width: 18; height: 2; radius: 1; color: Theme.opacity(Theme.oAccent, 0.2) }
            Rectangle { width: 14; height: 2; radius: 1; color: Qt.rgba(1, 1, 1, 0.08) }
            Rectangle { width: 16; height: 2; radius: 1; color: Qt.rgba(1, 1, 1, 0.06) }
        }
    }
}
