import QtQuick
import QtQuick.Shapes
import Orvel

// The record button's glow while nothing records: a soft accent halo that
// swells while a faint ring shrinks, on two slightly different periods,
// forever.
Item {
    id: glow

    width: 240
    height: 240

    Shape {
        anchors.centerIn: parent
        width: 240
        height: 240
        scale: 0.92
        SequentialAnimation on scale {
            loops: Animation.Infinite
            running: glow.visible
            NumberAnimation { from: 0.92; to: 1.08; duration: 3000; easing: Motion.easeInOut }
            NumberAnimation { from: 1.08; to: 0.92; duration: 3000; easing: Motion.easeInOut }
        }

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
        scale: 1.05
        SequentialAnimation on scale {
            loops: Animation.Infinite
            running: glow.visible
            NumberAnimation { from: 1.05; to: 0.95; duration: 2500; easing: Motion.easeInOut }
            NumberAnimation { from: 0.95; to: 1.05; duration: 2500; easing: Motion.easeInOut }
        }
    }
}
