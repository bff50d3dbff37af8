import QtQuick
import Orvel
import OrvelScreens

// The system setup step over a run with a stand-in package manager: waiting
// for the user, scanning without a package manager, done without one,
// installing, and done with a failed install.
Rectangle {
    width: 1100
    height: 720
    color: Theme.oBg

    property AppState appState
    property SystemSetupService setupService
    property var shots: ["ready", "scanning", "done-without-installer", "installing", "done-with-failure"]
    property string shot

    OnboardingFlowController { id: flow; appState: appState }

    SystemSetupView {
        anchors.fill: parent
        appState: parent.appState
        flow: flow
        setupService: parent.setupService
    }
}
