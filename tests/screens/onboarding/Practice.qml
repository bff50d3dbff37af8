import QtQuick
import Orvel
import OrvelScreens

// The tutorial's practice phase: holding the shortcut with words arriving,
// passed with the final words shown, and a wrong key flashing its hint.
Rectangle {
    width: 1100
    height: 720
    color: Theme.oBg

    property AppState appState
    property var shots: ["holding", "passed", "wrong-key"]
    property string shot

    PracticePhase {
        anchors.fill: parent
        appState: parent.appState
    }
}
