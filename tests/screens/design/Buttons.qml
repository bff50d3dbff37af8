import QtQuick
import Orvel
import OrvelScreens

// Buttons and chips at rest; each further shot puts the pointer over one.
Item {
    id: scene
    width: 720
    height: 400

    property var shots: ["rest", "hover-primary", "hover-icon-primary", "hover-disabled", "hover-ghost",
                         "hover-iconbutton", "hover-chip", "hover-chip-accent"]

    function prepare(shot) {
        const targets = {
            "hover-primary": primary, "hover-icon-primary": withIcon, "hover-disabled": disabled,
            "hover-ghost": ghost, "hover-iconbutton": copy, "hover-chip": chip, "hover-chip-accent": accentChip
        }
        Screens.hover(targets[shot] || null)
    }

    Column {
        x: 40
        y: 36
        spacing: 28

        Row {
            spacing: 24
            OrvelButton { id: primary; title: "Done" }
            OrvelButton { id: withIcon; title: "Save Shortcut"; icon: "checkmark" }
            OrvelButton { id: disabled; title: "Continue"; isEnabled: false }
        }

        Item {
            width: 400
            height: full.height
            OrvelButton { id: full; title: "Next"; fullWidth: true }
        }

        Row {
            spacing: 24
            OrvelGhostButton { id: ghost; title: "Change Shortcut" }
            OrvelIconButton { id: copy; icon: "doc.on.doc"; size: 28 }
            OrvelIconButton { icon: "trash"; size: 28 }
            OrvelIconButton { icon: "xmark"; size: 20 }
        }

        Row {
            spacing: 24
            OrvelChip { id: chip; title: "Send"; icon: "wand.and.stars" }
            OrvelChip { id: accentChip; title: "Accent"; icon: "checkmark"; isAccent: true }
            OrvelChip { title: "No symbol" }
        }
    }
}
