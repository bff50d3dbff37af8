import QtQuick
import Orvel

// One shortcut of the Shortcuts tab: caption, description, the capture box,
// Reset/Save while a combination waits, and the refusal message.
Column {
    id: section

    required property AppState appState
    property int slot: ShortcutRecorder.PushToTalk
    property color sectionColor: Theme.oAccent
    property string title
    property string description
    property alias recorder: recorder

    spacing: 16

    ShortcutRecorder {
        id: recorder
        state: section.appState
        slot: section.slot
        box: captureBox
    }

    Component.onCompleted: recorder.clearPending()
    Component.onDestruction: recorder.stop()

    SectionLabel {
        width: parent.width
        text: section.title
    }

    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: section.description
        wrapMode: Text.Wrap
        font.family: Theme.fontRounded
        font.pixelSize: 13
        font.weight: Font.Medium
        color: Theme.oText3
    }

    ShortcutCaptureBox {
        id: captureBox
        objectName: section.objectName + ".box"
        width: parent.width
        recorder: recorder
        sectionColor: section.sectionColor
    }

    Item {
        width: parent.width
        height: saveButton.implicitHeight
        visible: recorder.hasPending

        OrvelTextButton {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Reset to default")
            font.family: Theme.fontRounded
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.opacity(section.sectionColor, 0.6)
            onClicked: recorder.discardPending()
        }

        OrvelButton {
            id: saveButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            title: qsTr("Save Shortcut")
            onClicked: recorder.save()
        }
    }

    Text {
        textFormat: Text.PlainText
        width: parent.width
        visible: recorder.errorText.length > 0
        text: recorder.errorText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.family: Theme.fontRounded
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Theme.oRed
    }
}
