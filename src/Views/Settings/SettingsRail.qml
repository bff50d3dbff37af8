import QtQuick
import Orvel

// The settings rail: a caption and one entry per settings tab. An entry only
// writes AppState.settingsTab; the lit entry follows it.
Item {
    id: rail

    required property AppState appState

    width: 168

    readonly property var tabs: [
        { tab: "model", icon: "cpu", label: qsTr("Model") },
        { tab: "rodaz", icon: "wand.and.stars", label: qsTr("Rodaz") },
        { tab: "language", icon: "globe", label: qsTr("Language") },
        { tab: "shortcuts", icon: "command", label: qsTr("Shortcuts") },
        { tab: "account", icon: "info.circle", label: qsTr("About") }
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
                isActive: rail.appState.settingsTab === modelData.tab
                onClicked: {
                    if (rail.appState.settingsTab !== modelData.tab)
                        rail.appState.settingsTab = modelData.tab
                }
            }
        }
    }
}
