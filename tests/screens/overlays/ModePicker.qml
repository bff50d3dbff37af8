import QtQuick
import Orvel

// The mode picker's card on its veil, with each mode as the current one.
Item {
    width: 600
    height: 400

    property var shots: ["dictation", "rodaz", "command"]
    property string shot
    required property ModePickerController picker

    Rectangle {
        anchors.fill: parent
        color: "#4B5563"
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.85)
    }

    ModePickerView {
        anchors.centerIn: parent
        width: 420
        height: 296
        controller: picker
    }
}
