import QtQuick
import QtQuick.Shapes
import Orvel

// The record button's glow while nothing records: a soft accent halo that
// swells while a faint ring shrinks, on two slightly different periods,
// forever. Both stand still while nobody looks at the window, and move only
// when a pixel would change: the halo is drawn once and only scaled.
Item {
    id: glow

    width: 240
    height: 240

    readonly property bool moving: visible && AmbientMotion.allowed

    AmbientWave {
        id: swell
        period: 6000
        running: glow.moving
        // So faint that over its whole swell no pixel of the halo moves by
        // more than 1.6 levels of 255 (oAccent at 0.03 over oBg): a step a
        // level.
        visibleSteps: 1.6
    }
    AmbientWave {
        id: ring
        period: 5000
        running: glow.moving
        // The ring's edge travels 8 px each way (radius 84 to 76): a step
        // a pixel.
        visibleSteps: 8
    }

    Shape {
        anchors.centerIn: parent
        width: 240
        height: 240
        scale: 0.92 + 0.16 * swell.value
        layer.enabled: true
        layer.smooth: true

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: 120
                centerY: 120
                centerRadius: 120
                focalX: 120
                focalY: 120
                focalRadius: 40
                GradientStop { position: 0; color: Theme.opacity(Theme.oAccent, 0.03) }
                GradientStop { position: 1; color: Theme.opacity(Theme.oAccent, 0) }
            }
            PathAngleArc { centerX: 120; centerY: 120; radiusX: 120; radiusY: 120; startAngle: 0; sweepAngle: 360 }
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 160
        height: 160
        radius: 80
        color: "transparent"
        border.width: 1
        border.color: Theme.opacity(Theme.oAccent, 0.04)
        scale: 1.05 - 0.1 * ring.value
    }
}
