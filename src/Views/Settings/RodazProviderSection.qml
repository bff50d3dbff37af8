import QtQuick
import Orvel

// Provider section of the Rodaz tab: the four provider tiles, then the Groq
// note or the chosen provider's key block, and OpenRouter's model list.
Column {
    id: section

    property RodazSettingsModel model

    spacing: 16

    readonly property var provider: {
        const list = model ? model.providers : []
        for (let i = 0; i < list.length; ++i)
            if (list[i].id === model.editLLMProvider)
                return list[i]
        return list.length ? list[0] : ({})
    }

    SettingsSection {
        width: parent.width
        title: qsTr("LLM Provider")

        Column {
            width: parent.width
            spacing: 10

            Row {
                id: tiles
                width: parent.width
                spacing: 8
                Repeater {
                    model: section.model ? section.model.providers : []
                    delegate: ProviderTile {
                        required property var modelData
                        width: (tiles.width - 3 * tiles.spacing) / 4
                        providerId: modelData.id
                        name: modelData.name
                        defaultModel: modelData.defaultModel
                        isActive: section.model.editLLMProvider === modelData.id
                        onClicked: section.model.editLLMProvider = modelData.id
                    }
                }
            }

            OrvelControl {
                id: groqNote
                visible: section.model && section.model.editLLMProvider === "groq"
                objectName: "settings.rodaz.groqNote"
                implicitWidth: noteRow.implicitWidth
                implicitHeight: noteRow.implicitHeight
                focusRadius: 4
                Accessible.role: Accessible.Link
                Accessible.name: qsTr("Reuses your Groq API key from ") + qsTr("Model settings")
                onClicked: section.model.showModelTab()

                Row {
                id: noteRow
                topPadding: 4
                spacing: 6
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "info.circle"
                    size: 11
                    color: Theme.oText4
                }
                // The page's name in bold lime after the sentence.
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        textFormat: Text.PlainText
                        text: qsTr("Reuses your Groq API key from ")
                        font.family: Theme.fontSystem
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Theme.oText4
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: qsTr("Model settings")
                        font.family: Theme.fontSystem
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        color: Theme.rodaz
                    }
                }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: groqNote.activate() }
            }
        }
    }

    SettingsSection {
        width: parent.width
        visible: section.model && section.model.editLLMProvider !== "groq"
        title: (section.provider.name || "") + " " + qsTr("API Key")

        Column {
            width: parent.width
            spacing: 6

            KeyField {
                width: parent.width
                objectName: "settings.rodaz.keyField"
                label: (section.provider.name || "") + " " + qsTr("API Key")
                placeholder: section.model.editLLMProvider === "openai" ? "sk-..."
                           : section.model.editLLMProvider === "anthropic" ? "sk-ant-..." : "sk-or-..."
                text: section.model.editLLMProvider === "openai" ? section.model.editOpenAIKey
                    : section.model.editLLMProvider === "anthropic" ? section.model.editAnthropicKey
                    : section.model.editOpenRouterKey
                onEdited: (value) => {
                    if (section.model.editLLMProvider === "openai")
                        section.model.editOpenAIKey = value
                    else if (section.model.editLLMProvider === "anthropic")
                        section.model.editAnthropicKey = value
                    else
                        section.model.editOpenRouterKey = value
                }
                onCommitted: section.model.saveKeys()
            }

            Row {
                spacing: 8
                KeyTestButton {
                    provider: section.model.editLLMProvider
                    tester: section.model.keyTest
                    onClicked: section.model.testKey(section.model.editLLMProvider)
                }
                OrvelTextButton {
                    text: qsTr("Get key \u2197")
                    font.family: Theme.fontSystem
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.oText4
                    onClicked: Qt.openUrlExternally(section.provider.consoleURL)
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }
            }

            Text {
                textFormat: Text.PlainText
                width: parent.width
                visible: section.model.keyErrorProvider === section.model.editLLMProvider && section.model.keyError.length > 0
                text: section.model.keyError
                wrapMode: Text.Wrap
                font.family: Theme.fontRounded
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.oRed
            }
        }
    }

    SettingsSection {
        width: parent.width
        visible: section.model && section.model.editLLMProvider === "openrouter"
        title: qsTr("Model")

        Column {
            width: parent.width
            spacing: 4
            Repeater {
                model: section.model ? section.model.openRouterModels : []
                delegate: ChoiceRow {
                    required property var modelData
                    width: parent.width
                    title: modelData.name
                    subtitle: modelData.id
                    subtitleMono: true
                    isSelected: section.model.editOpenRouterModel === modelData.id
                    onClicked: section.model.editOpenRouterModel = modelData.id
                }
            }
        }
    }
}
