import QtQuick
import QtQuick.Shapes
import Orvel

// The round record button of the record screen: a microphone on glass while
// nothing records, a stop sign on the accent with an accent glow while
// recording. It grows a little under the pointer.
OrvelControl {
    id: button

    property bool recording: false

    readonly property bool hovered: hover.hovered
    // 0 not recording, 1 recording; springs between the two looks.
    property real amount: recording ? 1 : 0
    Behavior on amount { SpringNumber { response: 0.4; dampingFraction: 0.75 } }
    readonly property real shown: Math.max(0, Math.min(1, amount))

    objectName: "recorder.micButton"
    width: 72
    height: 72
    focusRadius: width / 2
    scale: hovered ? 1.06 : 1
    Behavior on scale { SpringNumber { response: 0.35; dampingFraction: 0.7 } }

    Accessible.name: recording ? qsTr("Stop recording") : qsTr("Start recording")

    // The accent glow, 4 pt lower than the button.
    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        anchors.topMargin: 4 - extent
        anchors.bottomMargin: -4 - extent
        radius: 24
        cornerRadius: 36
        color: Theme.opacity(Theme.oAccent, 0.35)
        opacity: button.shown
        visible: opacity > 0
    }

    // The disc: glass, or the accent while recording, lit from the top leading corner.
    Repeater {
        model: [
            { "from": Qt.rgba(1, 1, 1, 0.1), "to": Qt.rgba(1, 1, 1, 0.05), "on": false },
            { "from": Theme.oAccent, "to": Theme.opacity(Theme.oAccent, 0.75), "on": true }
        ]
        delegate: Shape {
            required property var modelData
            anchors.fill: parent
            opacity: modelData.on ? button.shown : 1 - button.shown
            visible: opacity > 0
            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                fillGradient: LinearGradient {
                    x1: 0; y1: 0
                    x2: 72; y2: 72
                    GradientStop { position: 0; color: modelData.from }
                    GradientStop { position: 1; color: modelData.to }
                }
                PathAngleArc { centerX: 36; centerY: 36; radiusX: 36; radiusY: 36; startAngle: 0; sweepAngle: 360 }
            }
        }
    }

    // The sheen: white from the top fading out by the middle.
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.06 + 0.14 * button.shown) }
            GradientStop { position: 0.5; color: "transparent" }
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 20
        height: 20
        radius: 6
        color: Qt.rgba(0, 0, 0, 0.85)
        visible: button.recording
    }

    SymbolIcon {
        anchors.centerIn: parent
        visible: !button.recording
        name: "mic.fill"
        size: 24
        color: Theme.oText2
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: button.activate()
    }
}
