import QtQuick
import Orvel

// Ten smoothed level bars in accent, each max(32 x value, 3) tall; the
// smoothing runs once per display frame while the view is shown.
Row {
    id: view

    property var levels: []
    readonly property alias smoother: smoother

    spacing: 3
    height: 32

    LevelSmoother {
        id: smoother
        style: LevelSmoother.Bar
        levels: view.levels
    }

    FrameAnimation {
        running: view.visible && AmbientMotion.onScreen
        onTriggered: smoother.step()
    }

    Repeater {
        model: 10

        delegate: Rectangle {
            required property int index
            anchors.verticalCenter: parent.verticalCenter
            width: 3
            height: Math.max(32 * (smoother.smoothed[index] || 0), 3)
            radius: 2
            color: Theme.oAccent
            Behavior on height {
                NumberAnimation {
                    duration: 80
                    easing: Motion.easeOut
                }
            }
        }
    }
}
