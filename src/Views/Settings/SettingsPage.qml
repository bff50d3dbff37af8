import QtQuick
import Orvel

// The settings page. The main window creates it anew each time it is shown and
// sets the properties below; SettingsView draws the rail and the current tab's panel.
Item {
    id: screen

    property AppState appState
    property RodazCoordinator rodazCoordinator
    property QtObject modelContainer
    property PermissionWatch permissionWatch

    SettingsView {
        anchors.fill: parent
        appState: screen.appState
        rodazCoordinator: screen.rodazCoordinator
        modelContainer: screen.modelContainer
        permissionWatch: screen.permissionWatch
    }
}
