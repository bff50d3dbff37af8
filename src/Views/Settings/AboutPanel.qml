import QtQuick
import Orvel

// The About tab: version, system, engine and model provider, then "Reset to
// Defaults" (after a confirmation) and "Quit Orvel".
Item {
    id: panel

    required property AppState appState

    AboutInfo {
        id: about
        state: panel.appState
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: content.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            x: 28
            y: 24
            width: scroll.width - 56
            spacing: 28

            SettingsSection {
                width: parent.width
                title: "About"

                Rectangle {
                    width: parent.width
                    height: rows.implicitHeight
                    radius: 12
                    color: Theme.oBgGlass
                    border.width: 1
                    border.color: Theme.oBorder

                    Column {
                        id: rows
                        width: parent.width
                        AccountInfoRow { width: parent.width; label: "Version"; value: about.versionText }
                        AccountInfoRow { width: parent.width; label: "Platform"; value: about.platformText }
                        AccountInfoRow { width: parent.width; label: "Provider"; value: about.providerText }
                        AccountInfoRow { width: parent.width; label: "LLM Provider"; value: about.llmProviderText }
                    }
                }
            }

            SettingsSection {
                width: parent.width
                title: "Actions"

                Row {
                    spacing: 10
                    SupportButton {
                        objectName: "settings.resetToDefaults"
                        icon: "arrow.counterclockwise"
                        label: qsTr("Reset to Defaults")
                        tint: Theme.oOrange
                        tinted: true
                        iconSize: 12
                        spacing: 6
                        onClicked: about.requestReset()
                    }
                    SupportButton {
                        objectName: "settings.quit"
                        icon: "power"
                        label: qsTr("Quit Orvel")
                        tint: Theme.oRed
                        tinted: true
                        iconSize: 12
                        spacing: 6
                        onClicked: about.quit()
                    }
                }
            }
        }
    }

    ConfirmDialog {
        objectNamePrefix: "settings.confirm"
        shown: about.showResetConfirm
        title: qsTr("Reset to Defaults")
        message: qsTr("This will reset provider, language, and audio settings to their defaults. API keys will not be affected.")
        confirmLabel: qsTr("Reset")
        onCancelled: about.cancelReset()
        onConfirmed: about.confirmReset()
    }
}
