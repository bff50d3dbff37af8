import QtQuick
import Orvel

// The Language tab: a search field over a three-column grid of language
// chips, collapsed to the first 24 (plus the current one) until expanded.
Item {
    id: panel

    required property AppState appState

    readonly property color lime: Theme.rodaz

    LanguageSettingsModel {
        id: languages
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
            spacing: 16

            Text {
                text: qsTr("Language")
                font.family: Theme.fontRounded
                font.pixelSize: 16
                font.bold: true
                color: Theme.oText1
            }

            Text {
                text: qsTr("Choose the language for speech-to-text transcription.")
                font.family: Theme.fontRounded
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.oText3
            }

            Rectangle {
                width: parent.width
                height: 38
                radius: 12
                color: Theme.oBgGlass
                border.width: 1
                border.color: Theme.oBorder

                SymbolIcon {
                    id: glass
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    size: 12
                    color: Theme.oText4
                }

                TextInput {
                    id: search
                    objectName: "settings.languageSearch"
                    anchors.left: glass.right
                    anchors.leftMargin: 8
                    anchors.right: clear.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: languages.searchText
                    onTextEdited: languages.searchText = text
                    activeFocusOnTab: true
                    Accessible.role: Accessible.EditableText
                    Accessible.searchEdit: true
                    Accessible.name: qsTr("Search languages")
                    // Escape ends a search: the whole list comes back.
                    Keys.onEscapePressed: (event) => {
                        event.accepted = languages.searchText.length > 0
                        languages.searchText = ""
                    }
                    clip: true
                    font.family: Theme.fontRounded
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Theme.oText1
                    selectionColor: Theme.opacity(Theme.oAccent, 0.4)

                    Text {
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        visible: search.text.length === 0
                        text: qsTr("Search languages...")
                        font: search.font
                        color: Theme.oText4
                    }
                }

                OrvelControl {
                    id: clear
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    visible: languages.searchText.length > 0
                    width: clearIcon.width
                    height: clearIcon.height
                    focusRadius: width / 2
                    Accessible.name: qsTr("Clear search")
                    onClicked: languages.searchText = ""

                    SymbolIcon {
                        id: clearIcon
                        name: "xmark.circle.fill"
                        size: 12
                        color: Theme.oText4
                    }
                    TapHandler { onTapped: clear.activate() }
                }
            }

            Grid {
                id: grid
                width: parent.width
                columns: 3
                columnSpacing: 8
                rowSpacing: 8
                readonly property real cellWidth: (width - 2 * columnSpacing) / 3

                Repeater {
                    model: languages
                    delegate: LanguageChip {
                        required property int index
                        required property string code
                        required property string displayName
                        required property string shortName
                        required property string flag
                        required property bool isSelected
                        width: grid.cellWidth
                        name: displayName
                        shortLabel: shortName
                        flagText: flag
                        selected: isSelected
                        // Tab enters the grid at the chosen language (and at the first).
                        tabStop: isSelected || index === 0
                        onClicked: languages.choose(code)
                    }
                }
            }

            OrvelControl {
                id: showAll
                objectName: "settings.languageShowAll"
                Accessible.name: expandLabel.text
                onClicked: languages.showAll = !languages.showAll
                width: parent.width
                height: expandRow.implicitHeight + 16
                radius: 12
                color: languages.showAll ? "transparent" : Theme.opacity(Theme.rodaz, 0.06)

                Row {
                    id: expandRow
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        id: expandLabel
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: languages.showAll ? qsTr("Show less")
                                                : qsTr("Show all %1 languages").arg(languages.languageCount)
                        font.family: Theme.fontSystem
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: languages.showAll ? Theme.oText4 : panel.lime
                    }
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: languages.showAll ? "chevron.up" : "chevron.down"
                        size: 10
                        color: languages.showAll ? Theme.oText4 : panel.lime
                    }
                }

                TapHandler { onTapped: showAll.activate() }
            }
        }
    }
}
