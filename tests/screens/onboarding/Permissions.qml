import QtQuick
import Orvel
import OrvelScreens

// The permissions step: nothing granted; two granted; the three checkable
// ones granted (the banner). Automation is not needed on Linux in each.
Rectangle {
    width: 1100
    height: 720
    color: Theme.oBg

    property AppState appState
    property PermissionWatch permissionWatch
    property var shots: ["nothing-granted", "some-granted", "all-granted"]
    property string shot

    OnboardingFlowController { id: flow; appState: appState }

    PermissionsView {
        anchors.fill: parent
        appState: parent.appState
        flow: flow
        permissionWatch: parent.permissionWatch
    }
}
