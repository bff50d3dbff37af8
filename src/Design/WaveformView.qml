import QtQuick
import Orvel

// Unsmoothed level bars: one gradient capsule per level in a 28 pt row, each
// max(28 x level, 4) tall, brighter when louder.
Row {
    id: view

    property var levels: []

    height: 28
    spacing: 3

    Repeater {
        model: view.levels.length

        delegate: Rectangle {
            required property int index
            readonly property real level: Math.max(0, Math.min(1, Number(view.levels[index]) || 0))

            anchors.verticalCenter: parent.verticalCenter
            width: 3
            height: Math.max(28 * level, 4)
            radius: width / 2
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.opacity(Theme.oAccent, 0.4 + 0.6 * level) }
                GradientStop { position: 1; color: Theme.opacity(Theme.oAccent, 0.15 + 0.35 * level) }
            }
            Behavior on height { SpringNumber { response: 0.12; dampingFraction: 0.7 } }
        }
    }
}
