import QtQuick
import Orvel

// Mode-switch shortcut of the Rodaz tab: a capture box that stores the
// combination as soon as it is accepted.
SettingsSection {
    id: section

    property RodazSettingsModel model
    readonly property ShortcutRecorder recorder: model ? model.modeShortcut : null
    readonly property bool listening: recorder && recorder.capturing

    title: qsTr("Mode-Switch Shortcut")

    // The model outlives this section: its capture ends when the box goes.
    Binding {
        target: section.recorder
        property: "box"
        value: captureBox
        when: section.recorder !== null
        restoreMode: Binding.RestoreNone
    }

    Column {
        width: parent.width
        spacing: 12

        Text {
            width: parent.width
            text: qsTr("Press this shortcut from any app to open the mode picker and choose Dictation, Rodaz or LLM.")
            wrapMode: Text.Wrap
            font.family: Theme.fontSystem
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.oText3
        }

        OrvelControl {
            id: captureBox
            objectName: "settings.rodaz.modeShortcutBox"
            Accessible.name: section.listening ? qsTr("Press any key combination...") : qsTr("Tap to change")
            onClicked: section.recorder.start()
            width: parent.width
            height: boxContent.implicitHeight + 40
            radius: 16
            color: section.listening ? Theme.opacity(Theme.rodaz, 0.03) : Theme.oBgGlass
            border.width: 1
            border.color: section.listening ? Theme.opacity(Theme.rodaz, 0.4) : Theme.oBorder

            Column {
                id: boxContent
                anchors.centerIn: parent
                spacing: 10

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: section.listening
                    height: 36
                    spacing: 8
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 6
                        height: 6
                        radius: 3
                        color: Theme.opacity(Theme.rodaz, 0.7)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Press any key combination...")
                        font.family: Theme.fontSystem
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: Theme.oText3
                    }
                }

                KeyCapRow {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !section.listening
                    keys: section.recorder ? section.recorder.shownKeys : []
                    highlight: section.recorder && section.recorder.hasPending ? Theme.opacity(Theme.rodaz, 0.5) : Theme.oBorder
                }

                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: section.listening ? qsTr("Listening...") : qsTr("Tap to change")
                    font.family: Theme.fontSystem
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: Theme.oText4
                }
            }

            TapHandler { onTapped: captureBox.activate() }
        }

        Text {
            textFormat: Text.PlainText
            width: parent.width
            visible: section.recorder && section.recorder.errorText.length > 0
            text: section.recorder ? section.recorder.errorText : ""
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontRounded
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.oRed
        }
    }
}
