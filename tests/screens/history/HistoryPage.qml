import QtQuick
import Orvel
import OrvelScreens

// The history page with a few days of transcripts and Rodaz runs, the same
// page with a run open and hovered, with the Rodaz section hidden (every day
// group in view), asking to clear all, the empty page, and a delete that
// found nothing to delete.
Rectangle {
    width: 1100
    height: 660
    color: Theme.oBg

    property var shots: ["days", "expanded", "rodaz-hidden", "confirm", "empty", "kept", "failure"]
    property string shot
    property QtObject store
    property KeptRecordings kept

    HistoryPage {
        id: history
        objectName: "historyPage"
        anchors.fill: parent
        modelContainer: parent.store
        keptRecordings: parent.kept
    }

    function find(item, name) {
        if (item.objectName === name && item.visible)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    function prepare(shot) {
        if (shot === "expanded") {
            const row = find(history, "expander")
            Screens.click(row)
            Screens.hover(find(history, "rerunButton"))
        } else if (shot === "rodaz-hidden") {
            Screens.click(find(history, "rodazToggle"))
        } else if (shot === "confirm") {
            Screens.click(find(history, "clearAll"))
        }
    }
}
