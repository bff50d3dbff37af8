import QtQuick
import QtQuick.Controls
import Orvel

// The searchable list of transcription languages under the top bar's
// language chip, 260 x 360. Each opening starts with an empty search; a click
// on a row chooses that language (also the one already chosen) and closes the
// popover. The selected row is tinted, semibold and checked.
Popover {
    id: picker

    // The raw value of the selected language.
    property string selectedLanguage
    // Run with the chosen language's raw value, before the popover closes.
    signal chosen(string languageId)

    // Popover text in the dark look: primary and secondary label colours.
    readonly property color primaryLabel: Qt.rgba(1, 1, 1, 0.85)
    readonly property color secondaryLabel: Qt.rgba(1, 1, 1, 0.55)

    width: 260
    height: 360 + arrowHeight
    fill: Qt.rgba(0.15, 0.15, 0.16, 1)

    onAboutToShow: {
        searchField.text = ""
        list.contentY = -list.topMargin
        list.currentIndex = 0
    }
    // The search takes the keyboard as the popover opens; Down walks into
    // the list, whose rows move with Up and Down and choose with Space or
    // Return.
    onOpened: searchField.forceActiveFocus()

    function focusRow(i) {
        if (i < 0) {
            searchField.forceActiveFocus()
            return
        }
        if (i >= list.count)
            return
        list.currentIndex = i
        list.positionViewAtIndex(i, ListView.Contain)
        if (list.currentItem)
            list.currentItem.forceActiveFocus(Qt.TabFocusReason)
    }

    contentItem: Column {
        objectName: "window.languagePicker"

        Row {
            id: searchRow
            x: 12
            width: parent.width - 24
            height: searchField.implicitHeight + 20
            spacing: 8

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "magnifyingglass"
                size: 12
                color: picker.secondaryLabel
            }

            TextField {
                id: searchField
                objectName: "window.languageSearch"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 22
                padding: 0
                background: null
                placeholderText: qsTr("Search languages...")
                placeholderTextColor: Qt.rgba(1, 1, 1, 0.3)
                Accessible.name: qsTr("Search languages")
                Accessible.searchEdit: true
                Keys.onDownPressed: picker.focusRow(list.currentIndex < 0 ? 0 : list.currentIndex)
                onTextChanged: list.currentIndex = 0
                color: picker.primaryLabel
                selectionColor: Theme.opacity(Theme.oAccent, 0.35)
                selectedTextColor: Theme.oText1
                font.family: Theme.fontRounded
                font.pixelSize: 13
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            // A divider line at 0.3 of its usual strength.
            color: Qt.rgba(1, 1, 1, 0.15 * 0.3)
        }

        ListView {
            id: list
            objectName: "window.languageList"
            width: parent.width
            height: parent.height - searchRow.height - 1
            clip: true
            topMargin: 4
            bottomMargin: 4
            boundsBehavior: Flickable.StopAtBounds
            model: LanguageListModel {
                id: languages
                searchText: searchField.text
            }

            delegate: OrvelControl {
                id: row

                required property int index
                required property string languageId
                required property string displayName
                required property string shortName
                required property string flag
                readonly property bool selected: languageId === picker.selectedLanguage

                objectName: "window.language." + languageId
                tabStop: ListView.isCurrentItem
                focusRadius: 4
                // Inside the row: the list clips at its sides.
                focusRing.gap: -2
                Accessible.role: Accessible.ListItem
                Accessible.name: displayName
                Accessible.selectable: true
                Accessible.selected: selected
                Keys.onUpPressed: (event) => { picker.focusRow(index - 1); event.accepted = true }
                Keys.onDownPressed: (event) => { picker.focusRow(index + 1); event.accepted = true }
                onClicked: {
                    picker.chosen(row.languageId)
                    picker.dismissed()
                }
                width: ListView.view.width
                height: Math.max(name.implicitHeight, flagText.implicitHeight) + 16

                Rectangle {
                    anchors.fill: parent
                    visible: row.selected
                    color: Theme.opacity(Theme.oAccent, 0.1)
                }

                Text {
                    id: flagText
                    textFormat: Text.PlainText
                    x: 12
                    width: 24
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: row.flag
                    font.pixelSize: 16
                }

                Text {
                    id: name
                    textFormat: Text.PlainText
                    anchors.left: flagText.right
                    anchors.leftMargin: 10
                    anchors.right: shortLabel.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.displayName
                    elide: Text.ElideRight
                    color: row.selected ? picker.primaryLabel : picker.secondaryLabel
                    font.family: Theme.fontRounded
                    font.pixelSize: 13
                    font.weight: row.selected ? Font.DemiBold : Font.Normal
                }

                Text {
                    id: shortLabel
                    textFormat: Text.PlainText
                    anchors.right: check.visible ? check.left : parent.right
                    anchors.rightMargin: check.visible ? 10 : 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.shortName
                    color: Theme.opacity(picker.secondaryLabel, 0.6)
                    font.family: Theme.fontMono
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }

                SymbolIcon {
                    id: check
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.selected
                    name: "checkmark"
                    size: 11
                    color: Theme.oAccent
                }

                TapHandler {
                    onTapped: row.activate()
                }
            }
        }
    }
}
