import QtQuick
import QtQuick.Controls
import Orvel

// A secret key field: dots unless revealed, monospaced, the stored key shown
// masked. It reports every edit and commits on Return and on focus loss.
Rectangle {
    id: field

    property string text
    property string placeholder
    // What the field is for, as a screen reader says it.
    property string label
    property bool revealed: false

    signal edited(string value)
    signal committed()

    implicitHeight: 40
    radius: 10
    color: Theme.oBgGlass
    border.width: 1
    border.color: input.activeFocus ? Theme.oBorderFocus : Theme.oBorder

    TextInput {
        id: input
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: eye.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: field.text
        echoMode: field.revealed ? TextInput.Normal : TextInput.Password
        passwordCharacter: "\u2022"
        clip: true
        selectByMouse: true
        font.family: Theme.fontMono
        font.pixelSize: 13
        color: Theme.oText1
        selectionColor: Theme.opacity(Theme.oAccent, 0.4)
        onTextEdited: field.edited(text)
        activeFocusOnTab: true
        // Named, and read only as mask characters (see OrvelTextField).
        readonly property bool keepsSecret: true
        readonly property string accessibleName: field.label !== "" ? field.label : field.placeholder
        Accessible.role: Accessible.Pane
        Accessible.name: accessibleName
        onAccepted: field.committed()
        onActiveFocusChanged: if (!activeFocus) field.committed()

        Text {
            textFormat: Text.PlainText
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: input.text.length === 0
            text: field.placeholder
            font: input.font
            color: Theme.oText4
        }
    }

    OrvelControl {
        id: eye
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: eyeIcon.width
        height: eyeIcon.height
        focusRadius: 4
        Accessible.name: field.revealed ? qsTr("Hide key") : qsTr("Show key")
        onClicked: field.revealed = !field.revealed

        SymbolIcon {
            id: eyeIcon
            name: field.revealed ? "eye.slash" : "eye"
            size: 12
            color: Theme.oText4
        }
        TapHandler { onTapped: eye.activate() }
    }
}
