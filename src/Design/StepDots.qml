import QtQuick
import Orvel

// The onboarding's progress: one short bar per step, the current one longer,
// brighter, slightly larger and glowing; finished steps dimmed accent, future
// ones grey.
Row {
    id: dots

    property int total: 0
    property int current: 0

    spacing: 6

    Repeater {
        model: Math.max(0, dots.total)

        delegate: Item {
            required property int index
            readonly property int phase: Theme.stepPhase(index, dots.current)
            readonly property bool isCurrent: phase === Theme.Current

            width: isCurrent ? 28 : 20
            height: 3
            scale: isCurrent ? 1.1 : 1
            Behavior on width { SpringNumber { response: 0.4; dampingFraction: 0.8 } }
            Behavior on scale { SpringNumber { response: 0.4; dampingFraction: 0.8 } }

            SoftShadow {
                anchors.fill: parent
                anchors.margins: -extent
                color: Theme.opacity(Theme.oAccent, 0.3)
                radius: 2
                cornerRadius: 3
                opacity: parent.isCurrent ? 1 : 0
                Behavior on opacity { SpringNumber { response: 0.4; dampingFraction: 0.8 } }
            }

            Rectangle {
                anchors.fill: parent
                radius: 3
                color: parent.phase === Theme.Done ? Theme.opacity(Theme.oAccent, 0.35)
                     : parent.isCurrent ? Theme.oAccent : Theme.oText4
                Behavior on color { SpringColor { response: 0.4; dampingFraction: 0.8 } }
            }
        }
    }
}
