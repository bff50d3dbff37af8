import QtQuick
import Orvel
import OrvelScreens

// The key screen: empty (button disabled), with a key typed (button enabled).
Rectangle {
    width: 1100
    height: 720
    color: Theme.oBg

    property AppState appState
    property var shots: ["empty", "typed"]
    property string shot

    function prepare(shot) {
        if (shot === "typed")
            Screens.type(view.findField(), "gsk_example_key")
    }

    OnboardingFlowController { id: flow; appState: appState }

    ApiKeyView {
        id: view
        anchors.fill: parent
        appState: parent.appState
        flow: flow
        function findField() {
            function find(item) {
                if (item.objectName === "apiKey.textField")
                    return item.input
                for (let i = 0; i < item.children.length; ++i) {
                    const found = find(item.children[i])
                    if (found)
                        return found
                }
                return null
            }
            return find(view)
        }
    }
}
