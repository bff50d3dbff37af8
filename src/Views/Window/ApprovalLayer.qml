import QtQuick
import Orvel

// The Rodaz script approval layer, present while a script waits for the
// user's answer (a stand-in until the approval card is built).
ModalLayer {
    id: layer

    required property AppState appState
    required property RodazCoordinator rodazCoordinator

    shown: appState.rodazStateKind === "awaitingPermission"

    Rectangle {
        width: 420
        height: 120
        radius: 16
        color: "#0F0F12"
        border.color: Qt.rgba(1, 1, 1, 0.06)
        Text {
            anchors.centerIn: parent
            text: "A Rodaz script is waiting for approval"
            color: "#FAFAFA"
            font.pixelSize: 13
        }
    }
}
