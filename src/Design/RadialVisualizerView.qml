import QtQuick
import QtQuick.Shapes
import Orvel

// Pulsing rings and a glow behind the microphone button, shaped by the mean
// of the smoothed levels; the rings grow and fade over their phase and
// restart, faster when louder.
Item {
    id: view

    property var levels: []
    readonly property alias smoother: smoother
    readonly property real avgLevel: smoother.average

    width: 260
    height: 260

    LevelSmoother {
        id: smoother
        style: LevelSmoother.Radial
        levels: view.levels
    }

    FrameAnimation {
        running: view.visible && AmbientMotion.onScreen
        onTriggered: smoother.step()
    }

    // Outer ring.
    Rectangle {
        anchors.centerIn: parent
        width: 200
        height: 200
        radius: 100
        color: "transparent"
        border.width: 1
        border.color: Theme.opacity(Theme.oAccent, 0.08 + 0.15 * view.avgLevel)
        scale: 1 + 0.3 * smoother.ring2Phase + 0.15 * view.avgLevel
        opacity: 1 - smoother.ring2Phase
    }

    // Inner ring.
    Rectangle {
        anchors.centerIn: parent
        width: 160
        height: 160
        radius: 80
        color: "transparent"
        border.width: 1
        border.color: Theme.opacity(Theme.oAccent, 0.15 + 0.25 * view.avgLevel)
        scale: 1 + 0.3 * smoother.ring1Phase + 0.1 * view.avgLevel
        opacity: 1 - smoother.ring1Phase
    }

    // Glow.
    Shape {
        anchors.centerIn: parent
        width: 200
        height: 200

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: 100
                centerY: 100
                centerRadius: 100
                focalX: 100
                focalY: 100
                focalRadius: 20
                GradientStop { position: 0; color: Theme.opacity(Theme.oAccent, 0.08 + 0.2 * view.avgLevel) }
                GradientStop { position: 0.5; color: Theme.opacity(Theme.oAccent, 0.02) }
                GradientStop { position: 1; color: "transparent" }
            }
            PathAngleArc {
                centerX: 100
                centerY: 100
                radiusX: 100
                radiusY: 100
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
}
