import QtQuick
import Orvel
import OrvelScreens

// The keyboard focus ring on each kind of shared control: every shot presses
// Tab as often as it takes to reach one (the pill group's arrows choose
// "Hindi" in the last). "click" focuses by Tab and then clicks: no ring.
Item {
    id: scene
    width: 720
    height: 300

    property var shots: ["button", "disabled-skipped", "ghost", "icon", "chip", "text", "pills", "pills-arrow",
                         "click"]

    function prepare(shot) {
        const presses = {
            "button": 1, "disabled-skipped": 2, "ghost": 2, "icon": 3, "chip": 4, "text": 5, "pills": 6,
            "pills-arrow": 6, "click": 1
        }
        for (let i = 0; i < presses[shot]; ++i)
            Screens.key(Qt.Key_Tab)
        if (shot === "pills-arrow")
            Screens.key(Qt.Key_Right)
        if (shot === "click")
            Screens.click(primary)
        Screens.advance(400)
    }

    Column {
        x: 40
        y: 36
        spacing: 28

        Row {
            spacing: 24
            OrvelButton { id: primary; title: "Done" }
            OrvelButton { title: "Continue"; isEnabled: false }
            OrvelGhostButton { title: "Change Shortcut" }
            OrvelIconButton { icon: "doc.on.doc"; label: "Copy"; size: 28 }
        }

        Row {
            spacing: 24
            OrvelChip { title: "Send"; icon: "wand.and.stars" }
            OrvelTextButton {
                text: "Skip for now"
                color: Theme.oText4
                font.pixelSize: 12
                font.weight: Font.Medium
            }
        }

        PillGroup {
            options: ["Auto", "English", "Hindi"]
            selection: "English"
            onActivated: (option) => selection = option
        }
    }
}
