import QtQuick
import Orvel
import OrvelScreens

// The segmented pill group and the mode switcher pill.
Item {
    id: scene
    width: 640
    height: 300

    property var shots: ["rest", "unmatched", "clicked", "mode-rodaz", "mode-llm"]

    function prepare(shot) {
        if (shot === "unmatched")
            languages.selection = "Klingon"
        else if (shot === "clicked")
            Screens.click(languages.segmentAt(2))
        else if (shot === "mode-rodaz")
            modes.appMode = "rodaz"
        else if (shot === "mode-llm")
            Screens.click(modes.segmentAt(2))
    }

    Column {
        x: 40
        y: 40
        spacing: 36

        PillGroup {
            id: languages
            options: ["Auto", "English", "Hindi"]
            selection: "English"
            onActivated: (option) => selection = option
        }

        PillGroup {
            options: []
        }

        LiquidModePill {
            id: modes
            appMode: "dictation"
            onActivated: (mode) => appMode = mode
        }
    }
}
