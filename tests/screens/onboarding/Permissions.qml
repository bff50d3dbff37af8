import QtQuick
import Orvel
import OrvelScreens

// The permissions step: nothing granted; two granted with the pre-warm under
// way; the three checkable ones granted (the banner), automation not run.
Rectangle {
    width: 1100
    height: 720
    color: Theme.oBg

    property AppState appState
    property PermissionWatch permissionWatch
    property var shots: ["nothing-granted", "prewarm-running", "all-granted"]
    property string shot

    OnboardingFlowController { id: flow; appState: appState }

    PermissionsView {
        anchors.fill: parent
        appState: parent.appState
        flow: flow
        permissionWatch: parent.permissionWatch
    }
}
