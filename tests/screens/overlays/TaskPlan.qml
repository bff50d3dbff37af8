import QtQuick
import Orvel

// The task-plan panel at its standard size, at each stage of a run.
Item {
    width: 420
    height: 540

    property var shots: ["start", "running", "awaitingApproval", "failed", "success", "verificationSkipped", "noIntent"]
    property string shot
    required property RodazTaskPlanController controller

    Rectangle {
        anchors.fill: parent
        color: "#4B5563"
    }

    RodazTaskPlanOverlay {
        x: 40
        y: 40
        width: 340
        height: 460
        controller: parent.controller
    }
}
