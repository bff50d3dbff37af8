import QtQuick
import Orvel

// The root view of the main window.
Rectangle {
    id: root

    required property AppState appState
    required property RodazCoordinator rodazCoordinator

    color: "#09090B"
}
