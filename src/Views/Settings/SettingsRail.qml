import QtQuick
import Orvel

// The settings rail: a caption and one entry per settings tab. An entry only
// writes AppState.settingsTab; the lit entry follows it.
Item {
    id: rail

    required property AppState appState

    width: 168

    // `value` is the tab as AppState.settingsTab names it.
    readonly property var tabs: [
        { tab: "model", value: "Model", icon: "cpu", label: qsTr("Model") },
        { tab: "rodaz", value: "Rodaz", icon: "wand.and.stars", label: qsTr("Rodaz") },
        { tab: "language", value: "Language", icon: "globe", label: qsTr("Language") },
        { tab: "shortcuts", value: "Custom Shortcuts", icon: "command", label: qsTr("Shortcuts") },
        { tab: "account", value: "About", icon: "info.circle", label: qsTr("About") }
    ]

    Column {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 2

        Text {
            text: qsTr("SETTINGS")
            leftPadding: 12
            rightPadding: 12
            topPadding: 20
            bottomPadding: 8
            font.family: Theme.fontRounded
            font.pixelSize: 10
            font.bold: true
            font.letterSpacing: 0.14
            color: Theme.oText4
        }

        Repeater {
            model: rail.tabs
            delegate: SettingsRailButton {
                required property var modelData
                width: rail.width - 20
                tab: modelData.tab
                icon: modelData.icon
                label: modelData.label
                isActive: rail.appState.settingsTab === modelData.value
                onClicked: {
                    if (rail.appState.settingsTab !== modelData.value)
                        rail.appState.settingsTab = modelData.value
                }
            }
        }
    }
}
