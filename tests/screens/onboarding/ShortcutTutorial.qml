import QtQuick
import Orvel
import OrvelScreens

// The shortcut tutorial: its capture phase with the stored shortcut, and its
// modes phase.
Rectangle {
    width: 1100
    height: 720
    color: Theme.oBg

    property AppState appState
    property var shots: ["set-shortcut", "practice", "modes"]
    property string shot

    function prepare(shot) {
        if (shot === "practice" || shot === "modes")
            view.tutorial.advance()
        if (shot === "modes")
            view.tutorial.advance()
    }

    ShortcutView {
        id: view
        anchors.fill: parent
        appState: parent.appState
    }
}
