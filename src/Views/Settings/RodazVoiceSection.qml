import QtQuick
import Orvel

// Voice section of the Rodaz tab: the feedback switch, the ElevenLabs key,
// the voice list with samples, and the last error.
SettingsSection {
    id: section

    property RodazSettingsModel model
    readonly property VoiceCatalogService catalog: model ? model.catalog : null

    title: qsTr("Voice Output")

    Column {
        width: parent.width
        spacing: 8

        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: qsTr("Voice used for Rodaz mode status updates (e.g. \"Done\", \"That didn't work\").")
            wrapMode: Text.Wrap
            font.family: Theme.fontSystem
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.oText3
        }

        Item {
            width: parent.width
            height: feedbackSwitch.implicitHeight + 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Voice feedback")
                font.family: Theme.fontSystem
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.oText1
            }
            OrvelSwitch {
                id: feedbackSwitch
                objectName: "settings.rodaz.voiceFeedback"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: qsTr("Voice feedback")
                checked: section.model ? section.model.editTTSEnabled : false
                onToggled: section.model.editTTSEnabled = checked
            }
        }

        Column {
            width: parent.width
            spacing: 8
            visible: section.model && section.model.editTTSEnabled

            Column {
                width: parent.width
                spacing: 6
                bottomPadding: 4
                Text {
                    text: qsTr("ELEVENLABS API KEY")
                    font.family: Theme.fontSystem
                    font.pixelSize: 11
                    font.bold: true
                    font.letterSpacing: 0.08
                    color: Theme.oText4
                }
                KeyField {
                    width: parent.width
                    objectName: "settings.rodaz.elevenLabsKey"
                    label: qsTr("ElevenLabs API Key")
                    placeholder: "sk_..."
                    text: section.model ? section.model.editElevenLabsKey : ""
                    onEdited: (value) => section.model.editElevenLabsKey = value
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    visible: section.model && section.model.elevenLabsKeyError.length > 0
                    text: section.model ? section.model.elevenLabsKeyError : ""
                    wrapMode: Text.Wrap
                    font.family: Theme.fontRounded
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Theme.oRed
                }
                Text {
                    width: parent.width
                    text: qsTr("Your own key is needed for your cloned voices and for voices from the library.")
                    elide: Text.ElideRight
                    font.family: Theme.fontSystem
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Theme.oText3
                }
            }

            Rectangle {
                width: parent.width
                visible: section.model && section.model.voiceErrorText.length > 0
                height: errorRow.implicitHeight + 16
                radius: 8
                color: Theme.opacity(Theme.oOrange, 0.12)
                Row {
                    id: errorRow
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 16
                    spacing: 6
                    SymbolIcon {
                        name: "exclamationmark.triangle.fill"
                        size: 11
                        color: Theme.oOrange
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width - 24
                        text: section.model ? section.model.voiceErrorText : ""
                        wrapMode: Text.Wrap
                        font.family: Theme.fontSystem
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Theme.oText2
                    }
                }
            }

            Item {
                width: parent.width
                height: 22
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: section.catalog && section.catalog.isLoading ? qsTr("LOADING VOICES\u2026")
                                                                          : qsTr("FROM YOUR ELEVENLABS ACCOUNT")
                        font.family: Theme.fontSystem
                        font.pixelSize: 11
                        font.bold: true
                        font.letterSpacing: 0.08
                        color: Theme.oText4
                    }
                    SmallSpinner {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: section.catalog && section.catalog.isLoading
                        color: Theme.oText3
                        width: 14
                        height: 14
                    }
                }
                OrvelControl {
                    id: reload
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: reloadIcon.width
                    implicitHeight: reloadIcon.height
                    focusRadius: 4
                    Accessible.name: qsTr("Reload voices from your account")
                    onClicked: section.model.reloadVoices()
                    OrvelToolTip {
                        text: qsTr("Reload voices from your account")
                        visible: reloadHover.hovered
                    }
                    SymbolIcon {
                        id: reloadIcon
                        name: "arrow.clockwise"
                        size: 11
                        color: Theme.oText3
                    }
                    HoverHandler { id: reloadHover }
                    TapHandler { onTapped: reload.activate() }
                }
            }

            VoiceList {
                width: parent.width
                caption: qsTr("YOUR VOICES")
                topGap: 4
                voices: section.catalog ? section.catalog.customVoices : null
                model: section.model
            }

            VoiceList {
                width: parent.width
                caption: qsTr("PREMADE")
                topGap: 8
                voices: section.catalog ? section.catalog.premadeVoices : null
                model: section.model
            }

            // Orvel's own list of voices, offered whatever the account holds.
            VoiceList {
                width: parent.width
                caption: qsTr("BUILT-IN VOICES")
                topGap: 8
                voices: section.catalog ? section.catalog.builtInVoices : null
                model: section.model
            }
        }
    }
}
