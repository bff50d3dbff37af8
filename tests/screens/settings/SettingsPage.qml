import QtQuick
import Orvel
import OrvelScreens

// The settings page on each of its tabs, and the states a click opens.
Item {
    id: scene
    width: 1100
    height: 720

    property var shots: ["model", "model-dropdown", "rodaz", "rodaz-keys", "rodaz-openrouter", "rodaz-trust",
                         "rodaz-voice", "rodaz-voice-key", "rodaz-shortcut", "language", "language-all", "language-search", "shortcuts",
                         "shortcuts-listening", "account", "account-reset", "help", "help-faq", "rail-hover"]
    property string shot
    property AppState appState

    // The first item below root whose objectName is the name.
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
        const tab = shot.split("-")[0]
        const titles = { "model": "Model", "rodaz": "Rodaz", "language": "Language", "shortcuts": "Custom Shortcuts",
                         "account": "About", "help": "Help", "rail": "Model" }
        appState.settingsTab = titles[tab]
        Screens.advance(400)
        const clicks = {
            "model-dropdown": "settings.audioInput",
            "rodaz-openrouter": "settings.rodaz.provider.openrouter",
            "rodaz-trust": "settings.rodaz.section.trust",
            "rodaz-voice": "settings.rodaz.section.voice",
            "rodaz-voice-key": "settings.rodaz.section.voice",
            "rodaz-shortcut": "settings.rodaz.section.shortcut",
            "language-all": "settings.languageShowAll",
            "shortcuts-listening": "settings.shortcuts.pushToTalk.box",
            "account-reset": "settings.resetToDefaults",
            "help-faq": "settings.help.faq.0"
        }
        if (clicks[shot])
            Screens.click(find(page, clicks[shot]))
        if (shot === "language-search")
            Screens.type(find(page, "settings.languageSearch"), "an")
        if (shot === "rail-hover")
            Screens.hover(find(page, "settings.rail.language"))
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.oBg
    }

    SettingsPage {
        id: page
        anchors.fill: parent
        appState: scene.appState
    }
}
