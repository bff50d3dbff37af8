import QtQuick
import Orvel

// The approval card over a dimmed window, as the main window shows it.
Item {
    width: 900
    height: 720

    property var shots: ["shell", "warning", "longScript", "selection", "hugeScriptEnd", "hiddenCharacters"]
    property string shot
    required property ScriptApprovalBridge bridge

    Rectangle {
        anchors.fill: parent
        color: "#09090B"
    }

    ApprovalLayer {
        bridge: parent.bridge
    }
}
