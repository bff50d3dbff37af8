import QtQuick
import Orvel

// The level visualisers: silence, steady speech, and loud speech.
Item {
    id: scene
    width: 900
    height: 340

    property var shots: ["silent", "speaking", "loud"]
    property string shot

    // FrameAnimation follows the window's frames, which the renderer does not
    // draw continuously: run a second of frames by hand.
    function prepare(shot) {
        for (let frame = 0; frame < 60; ++frame) {
            radial.smoother.step()
            bars.smoother.step()
        }
    }

    readonly property var levels: shot === "loud" ? [0.9, 1, 0.8, 0.95, 1, 0.85, 0.9, 1, 0.7, 0.95]
                                : shot === "speaking" ? [0.2, 0.5, 0.35, 0.7, 0.45, 0.6, 0.3, 0.55, 0.25, 0.4]
                                : [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]

    Row {
        x: 20
        y: 40
        spacing: 60

        Item {
            width: 260
            height: 260
            RadialVisualizerView {
                id: radial
                anchors.centerIn: parent
                levels: scene.levels
            }
            Rectangle {
                anchors.centerIn: parent
                width: 96
                height: 96
                radius: 48
                color: Theme.oAccent
                SymbolIcon {
                    anchors.centerIn: parent
                    name: "mic.fill"
                    size: 30
                    color: "black"
                }
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 40
            BarVisualizerView { id: bars; levels: scene.levels }
            WaveformView { levels: scene.levels }
            WaveformView { levels: [] }
        }
    }
}
