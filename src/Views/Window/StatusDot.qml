import QtQuick
import Orvel

// The home button's recording dot, 5 x 5 pt with an 11 pt glow over it: red
// with a red glow while recording, full accent while processing, half accent
// without glow when idle. Once a recording starts or ends, the dot keeps
// pulsing (0.9 s each way) between its look before that change and its look
// now, while the window is looked at.
Item {
    id: dot

    // AppState.recordingState: "idle", "recording" or "processing".
    property string recordingState: "idle"

    readonly property bool isRecording: recordingState === "recording"
    property string _previousState: recordingState
    property color _fromDot: dotColor(recordingState)
    property color _fromGlow: glowColor(recordingState)
    property bool _pulsing: false
    readonly property real _pulse: _pulsing ? pulse.value : 1

    implicitWidth: 5
    implicitHeight: 5

    function dotColor(state) {
        if (state === "recording")
            return Theme.oRed
        return state === "processing" ? Theme.oAccent : Theme.opacity(Theme.oAccent, 0.5)
    }
    function glowColor(state) {
        return state === "recording" ? Theme.opacity(Theme.oRed, 0.4) : Theme.opacity(Theme.oAccent, 0)
    }
    function mix(a, b, t) {
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t)
    }

    onRecordingStateChanged: {
        const wasRecording = _previousState === "recording"
        if (wasRecording !== isRecording) {
            _fromDot = dotColor(_previousState)
            _fromGlow = glowColor(_previousState)
            pulse.restart()
            _pulsing = true
        }
        _previousState = recordingState
    }

    AmbientWave {
        id: pulse
        period: 1800
        running: dot._pulsing && AmbientMotion.allowed
    }

    Rectangle {
        id: glow
        anchors.centerIn: parent
        width: 11
        height: 11
        radius: 5.5
        color: dot.mix(dot._fromGlow, dot.glowColor(dot.recordingState), dot._pulse)
        opacity: 0.6
    }
    SoftShadow {
        anchors.fill: glow
        anchors.margins: -extent
        radius: 3
        cornerRadius: 5.5
        color: glow.color
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: dot.mix(dot._fromDot, dot.dotColor(dot.recordingState), dot._pulse)
    }
}
