import QtQuick
import Orvel

// The small indeterminate spinner of the setup rows: twelve spokes fading
// around the circle, turning one spoke at a time.
Item {
    id: spinner

    property color color: Theme.oText2
    property bool running: visible
    property int step: 0

    implicitWidth: 16
    implicitHeight: 16

    Timer {
        interval: 80
        repeat: true
        running: spinner.running && AmbientMotion.onScreen
        onTriggered: spinner.step = (spinner.step + 1) % 12
    }

    Repeater {
        model: 12
        Rectangle {
            required property int index
            x: (spinner.width - width) / 2
            y: 0
            width: Math.max(1.5, spinner.width / 9)
            height: spinner.height * 0.28
            radius: width / 2
            color: spinner.color
            opacity: 0.15 + 0.85 * ((index - spinner.step + 12) % 12) / 11
            transform: Rotation {
                origin.x: width / 2
                origin.y: spinner.height / 2
                angle: index * 30
            }
        }
    }
}
