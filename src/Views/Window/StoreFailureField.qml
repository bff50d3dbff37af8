import QtQuick
import Orvel

// One labelled line of the store failure window: a caption over a read-only,
// selectable plain text in a box. The text takes the keyboard focus on Tab,
// so it can be selected (Shift+arrows, Ctrl+A) and copied (Ctrl+C) without a
// pointer.
Column {
    id: field

    property string label
    property string value
    property bool mono: false
    readonly property alias text: edit.text

    spacing: 5

    Text {
        text: field.label
        textFormat: Text.PlainText
        color: Theme.oText4
        font.family: Theme.fontRounded
        font.pixelSize: 11
        font.weight: Font.Bold
        font.letterSpacing: 0.5
    }

    Rectangle {
        width: field.width
        height: edit.implicitHeight
        radius: 8
        color: Theme.oBgGlass
        border.width: 1
        border.color: Theme.oBorder

        TextEdit {
            id: edit
            objectName: "fieldText"
            width: parent.width
            padding: 10
            text: field.value
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            persistentSelection: true
            activeFocusOnTab: true
            wrapMode: TextEdit.WrapAnywhere
            color: Theme.oText1
            selectionColor: Theme.opacity(Theme.oAccent, 0.35)
            selectedTextColor: Theme.oText1
            font.family: field.mono ? Theme.fontMono : Theme.fontSystem
            font.pixelSize: 13
            Accessible.role: Accessible.EditableText
            Accessible.name: field.label
            Accessible.description: text
            Accessible.readOnly: true
        }

        FocusRing {
            target: edit
            controlRadius: 8
        }
    }
}
