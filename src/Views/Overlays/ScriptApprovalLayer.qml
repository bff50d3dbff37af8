import QtQuick
import Orvel

// The approval layer of the main window: while a Rodaz script waits for the
// user, a dimming layer takes every click and the approval card sits in the
// middle, holding the keyboard focus. Its content comes from the bridge.
Item {
    id: layer

    required property ScriptApprovalBridge bridge

    visible: opacity > 0
    opacity: bridge.isPresented ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

    onVisibleChanged: if (visible) card.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6)
    }
    // The screens beneath cannot be used while the card is up.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }

    ScriptApprovalView {
        id: card

        anchors.centerIn: parent
        focus: true
        scale: layer.bridge.isPresented ? 1 : 0.95
        Behavior on scale { SpringAnimation { spring: 8; damping: 0.6; epsilon: 0.001 } }

        script: layer.bridge.script
        explanation: layer.bridge.explanation
        scriptTypeIcon: layer.bridge.scriptTypeIcon
        scriptTypeLabel: layer.bridge.scriptTypeLabel
        userCommand: layer.bridge.userCommand
        safetyWarning: layer.bridge.safetyWarning
        onApprove: layer.bridge.approve()
        onDeny: layer.bridge.deny()
    }
}
