import QtQuick
import Orvel

// The Shortcuts tab: push-to-talk and mode switch, each recorded by a tap on
// its box and stored by "Save Shortcut". Leaving the tab stops a capture.
Item {
    id: panel

    required property AppState appState

    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: content.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            x: 28
            y: 24
            width: scroll.width - 56
            spacing: 24

            Text {
                text: qsTr("Custom Shortcuts")
                font.family: Theme.fontRounded
                font.pixelSize: 16
                font.bold: true
                color: Theme.oText1
            }

            ShortcutSection {
                width: parent.width
                appState: panel.appState
                slot: ShortcutRecorder.PushToTalk
                sectionColor: Theme.oAccent
                title: qsTr("Push-to-Talk Shortcut")
                description: qsTr("Hold to record, release to transcribe. Works globally from any app.")
                objectName: "settings.shortcuts.pushToTalk"
            }

            ShortcutSection {
                width: parent.width
                appState: panel.appState
                slot: ShortcutRecorder.ModeSwitch
                sectionColor: Theme.rodaz
                title: qsTr("Mode-Switch Shortcut")
                description: qsTr("Press to open mode picker (Dictation / Rodaz). Navigate with arrow keys, Enter to confirm.")
                objectName: "settings.shortcuts.modeSwitch"
            }
        }
    }
}
