import QtQuick
import QtQuick.Window
import Orvel

// The main window: dark, 1100 x 720 at first, never smaller than 860 x 600.
// Closing it only hides it (see WindowDelegate); Ctrl+Q quits Orvel.
Window {
    id: window

    required property AppState appState
    required property RodazCoordinator rodazCoordinator
    property QtObject modelContainer
    property KeptRecordings keptRecordings
    property ScriptApprovalBridge approvalBridge
    // The tray menu, for the top bar of a desktop without a tray.
    property WindowMenu windowMenu

    signal quitRequested()

    width: 1100
    height: 720
    minimumWidth: 860
    minimumHeight: 600
    color: "#09090B"
    title: "Orvel"

    ContentView {
        anchors.fill: parent
        appState: window.appState
        rodazCoordinator: window.rodazCoordinator
        modelContainer: window.modelContainer
        keptRecordings: window.keptRecordings
        approvalBridge: window.approvalBridge
        windowMenu: window.windowMenu
    }

    // The window moves when its background is dragged; controls keep their
    // own drags.
    DragHandler {
        target: null
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onActiveChanged: if (active) window.startSystemMove()
    }

    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: window.quitRequested()
    }
}
