import QtQuick
import Orvel

// The status pill in each of its states over a desktop-grey background, at
// the size of its window.
Item {
    width: 600
    height: 420

    property var shots: ["recording", "processing", "rodazListening", "rodazThinking", "rodazAwaitingApproval",
                         "rodazExecuting", "rodazSuccess", "rodazFailed", "rodazRefused", "modeSwitched", "done",
                         "doneLong", "failed", "partial"]
    property string shot
    required property FloatingPillController pill

    Rectangle {
        anchors.fill: parent
        color: "#4B5563"
    }

    FloatingPillView {
        anchors.centerIn: parent
        width: pill.contentSize.width
        height: pill.contentSize.height
        controller: pill
    }
}
