import QtQuick
import Orvel

// The first-run flow: one full-window screen at a time, chosen by the stored
// step. The welcome enters from the leading edge, every other screen from the
// trailing edge; each leaves to the leading edge.
Item {
    id: flowView

    required property AppState appState
    // The main window's permission checks and guidance, for the permissions step.
    property PermissionWatch permissionWatch

    OnboardingFlowController {
        id: flowController
        appState: flowView.appState
    }

    clip: true

    Loader {
        id: current
        anchors.fill: parent
        property string screen: flowController.screen
        sourceComponent: {
            switch (screen) {
            case "apiKey": return apiKeyScreen
            case "shortcut": return shortcutScreen
            case "permissions": return permissionsScreen
            case "systemSetup": return systemSetupScreen
            default: return welcomeScreen
            }
        }
        onLoaded: {
            const fromLeading = screen === "welcome"
            item.x = fromLeading ? -width * 0.3 : width * 0.3
            item.opacity = 0
            item.scale = 0.95
            enter.target = item
            enter.restart()
        }
    }

    ParallelAnimation {
        id: enter
        property Item target
        SpringAnimation { target: enter.target; property: "x"; to: 0; spring: 4; damping: 0.35; epsilon: 0.5 }
        NumberAnimation { target: enter.target; property: "opacity"; to: 1; duration: 350; easing.type: Easing.OutCubic }
        SpringAnimation { target: enter.target; property: "scale"; to: 1; spring: 4; damping: 0.35; epsilon: 0.002 }
    }

    Component {
        id: welcomeScreen
        WelcomeView { appState: flowView.appState; flow: flowController }
    }
    Component {
        id: apiKeyScreen
        ApiKeyView { appState: flowView.appState; flow: flowController }
    }
    Component {
        id: shortcutScreen
        ShortcutView { appState: flowView.appState }
    }
    Component {
        id: permissionsScreen
        PermissionsView { appState: flowView.appState; flow: flowController; permissionWatch: flowView.permissionWatch }
    }
    Component {
        id: systemSetupScreen
        SystemSetupView { appState: flowView.appState; flow: flowController }
    }
}
