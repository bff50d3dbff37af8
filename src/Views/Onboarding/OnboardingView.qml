import QtQuick
import Orvel

// The first-run onboarding. The main window creates it anew each time it is
// shown and sets the properties below; OnboardingFlow shows the current step.
Item {
    id: screen

    property AppState appState
    property RodazCoordinator rodazCoordinator
    property QtObject modelContainer
    property PermissionWatch permissionWatch

    OnboardingFlow {
        anchors.fill: parent
        appState: screen.appState
        permissionWatch: screen.permissionWatch
    }
}
