import QtQuick
import Orvel
import OrvelScreens

// The welcome at the window's size, at rest and with the engine card hovered.
Rectangle {
    width: 1100
    height: 720
    color: Theme.oBg

    property AppState appState
    property var shots: ["rest", "hover-card"]
    property string shot

    function prepare(shot) {
        if (shot === "hover-card")
            Screens.hover(welcome.findCard())
    }

    OnboardingFlowController { id: flow; appState: appState }

    WelcomeView {
        id: welcome
        anchors.fill: parent
        appState: parent.appState
        flow: flow
        function findCard() {
            function find(item) {
                if (item.objectName === "welcome.providerCard.rez")
                    return item
                for (let i = 0; i < item.children.length; ++i) {
                    const found = find(item.children[i])
                    if (found)
                        return found
                }
                return null
            }
            return find(welcome)
        }
    }
}
