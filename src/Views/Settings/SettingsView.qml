import QtQuick
import Orvel

// The settings page (SettingsPage.qml shows it): History and Help fill it alone; every other tab shows
// the rail, a hairline and the tab's panel. The panel is built anew for each
// tab (its local state starts afresh) and cross-fades in.
Item {
    id: page

    property AppState appState
    // Given by the main window; the settings page itself needs none of them.
    property QtObject rodazCoordinator
    property QtObject modelContainer
    property QtObject permissionWatch

    // AppState.settingsTab names the tab by its title ("Model", "Custom Shortcuts", ...).
    readonly property var tabIds: ({ "Model": "model", "Rodaz": "rodaz", "Transcripts": "transcripts",
                                     "Language": "language", "Custom Shortcuts": "shortcuts",
                                     "Help": "help", "About": "account" })
    readonly property string tab: appState ? (tabIds[appState.settingsTab] || "account") : "account"
    // History is a page of its own (HistoryPage); Help fills this page alone.
    readonly property bool fullPage: tab === "transcripts" || tab === "help"

    Loader {
        anchors.fill: parent
        active: page.tab === "help"
        sourceComponent: HelpPanel { appState: page.appState }
    }

    Row {
        anchors.fill: parent
        visible: !page.fullPage
        spacing: 0

        SettingsRail {
            id: rail
            height: parent.height
            appState: page.appState
        }

        Rectangle {
            width: 0.5
            height: parent.height
            color: Qt.rgba(1, 1, 1, 0.06)
        }

        Item {
            id: panelArea
            width: parent.width - rail.width - 0.5
            height: parent.height
            clip: true

            // The outgoing panel fades out while the new one fades in.
            property Item current: null

            function show(tab) {
                if (page.fullPage)
                    return
                const old = current
                const component = tab === "model" ? modelPanel
                               : tab === "rodaz" ? rodazPanel
                               : tab === "language" ? languagePanel
                               : tab === "shortcuts" ? shortcutsPanel
                               : aboutPanel
                current = component.createObject(panelArea, { opacity: 0 })
                fadeIn.target = current
                fadeIn.restart()
                if (old) {
                    old.enabled = false
                    const fade = fadeOut.createObject(panelArea, { target: old })
                    fade.finished.connect(function () { old.destroy(); fade.destroy() })
                    fade.start()
                }
            }

            NumberAnimation {
                id: fadeIn
                property: "opacity"
                to: 1
                duration: 180
                easing.type: Easing.OutQuad
            }

            Component {
                id: fadeOut
                NumberAnimation {
                    property: "opacity"
                    to: 0
                    duration: 180
                    easing.type: Easing.OutQuad
                }
            }

            Component { id: modelPanel; ModelSettingsPanel { anchors.fill: parent; appState: page.appState } }
            Component { id: rodazPanel; RodazSettingsPanel { anchors.fill: parent; appState: page.appState } }
            Component { id: languagePanel; LanguageSettingsPanel { anchors.fill: parent; appState: page.appState } }
            Component { id: shortcutsPanel; ShortcutsSettingsPanel { anchors.fill: parent; appState: page.appState } }
            Component { id: aboutPanel; AboutPanel { anchors.fill: parent; appState: page.appState } }

            Component.onCompleted: show(page.tab)
            Connections {
                target: page
                function onTabChanged() {
                    if (page.fullPage) {
                        if (panelArea.current) {
                            panelArea.current.destroy()
                            panelArea.current = null
                        }
                    } else {
                        panelArea.show(page.tab)
                    }
                }
            }
        }
    }
}
