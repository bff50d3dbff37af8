import QtQuick
import Orvel

// The phase of the shortcut tutorial: small dots, the current one larger and
// glowing, finished ones dimmed accent, future ones faint grey.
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

            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            width: isCurrent ? 6 : 5
            height: width
            Behavior on width { SpringNumber { response: 0.4; dampingFraction: 0.8 } }

            SoftShadow {
                anchors.fill: parent
                anchors.margins: -extent
                color: Theme.opacity(Theme.oAccent, 0.4)
                radius: 3
                cornerRadius: width / 2
                opacity: parent.isCurrent ? 1 : 0
                Behavior on opacity { SpringNumber { response: 0.4; dampingFraction: 0.8 } }
            }

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: parent.phase === Theme.Done ? Theme.opacity(Theme.oAccent, 0.4)
                     : parent.isCurrent ? Theme.oAccent : Theme.opacity(Theme.oText4, 0.5)
                Behavior on color { SpringColor { response: 0.4; dampingFraction: 0.8 } }
            }
        }
    }
}
