import QtQuick
import Orvel

// The Rodaz script approval layer: while a script waits for the user, the
// window is dimmed and the approval card sits in the middle, holding the
// keyboard focus. What the card shows and where its answer goes is the
// bridge's business; without a bridge nobody can answer and nothing shows.
ModalLayer {
    id: layer

    objectName: "approvalLayer"

    property ScriptApprovalBridge bridge

    shown: bridge !== null && bridge.isPresented

    // "Execute" counts only once the card has been fully shown for a moment.
    onOpacityChanged: if (shown && opacity > 0.99 && bridge) bridge.cardShown()
    Connections {
        target: layer.bridge
        function onPresentRequested() {
            // A new script: nothing on the card is focused yet.
            if (layer.shown)
                FocusVisibility.focusAfresh(layer)
        }
        // The same request may change later (the safety check's answer);
        // the keys stay where the user put them.
        function onRequestChanged() {
            if (layer.shown && layer.opacity > 0.99)
                layer.bridge.cardShown()
        }
    }

    ScriptApprovalView {
        lines: layer.bridge ? layer.bridge.scriptLines : null
        explanation: layer.bridge ? layer.bridge.explanation : ""
        scriptTypeIcon: layer.bridge ? layer.bridge.scriptTypeIcon : ""
        scriptTypeLabel: layer.bridge ? layer.bridge.scriptTypeLabel : ""
        userCommand: layer.bridge ? layer.bridge.userCommand : ""
        safetyWarning: layer.bridge ? layer.bridge.safetyWarning : ""
        onApprove: layer.bridge.approve()
        onDeny: layer.bridge.deny()
    }
}
