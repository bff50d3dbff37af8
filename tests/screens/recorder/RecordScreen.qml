import QtQuick
import Orvel
import OrvelScreens

// The record screen in the main window's content area (the window less its
// top bar and the band kept for the tab bar): idle, under the pointer,
// listening, recording with text, after a result, copied, a command waiting
// for its answer, Rodaz mode with its chips and input, and the error banner.
// RecorderScenes.cpp drives the controller into each state.
Item {
    id: scene
    width: 1100
    height: 580

    property var shots: ["idle", "hover", "listening", "recording", "result", "copied", "command-processing",
                         "rodaz", "rodaz-typed", "rodaz-listening", "rodaz-result", "error"]
    property string shot
    property AppState appState

    // The first item below `item` whose objectName is the name.
    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    function prepare(shot) {
        if (shot === "hover")
            Screens.hover(find(screen, "recorder.micButton"))
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.oBg
    }

    RecordScreen {
        id: screen
        anchors.fill: parent
        appState: scene.appState
    }
}
