import QtQuick
import QtQuick.Controls
import Orvel

// A secret key field, monospaced. A stored key comes in masked (dots and its
// last three characters) and is drawn so; the eye never reveals it. Only a
// key the user is typing is drawn as dots and can be revealed. It reports
// every edit and commits on Return and on focus loss.
Rectangle {
    id: field

    property string text
    property string placeholder
    // What the field is for, as a screen reader says it.
    property string label
    property bool revealed: false

    // What the field holds now, typed or given.
    readonly property string shownText: input.text
    // The field shows the stored key, masked (a key typed after its dots
    // counts as masked too, and stores nothing).
    readonly property bool showsStoredKey: shownText.startsWith("\u2022\u2022\u2022\u2022")
    // Exactly the masked form: drawn as it is, since it holds nothing secret.
    readonly property bool showsMaskedForm: /^\u2022{8}[^\u2022]{0,3}$/.test(shownText)
    // Only what the user is typing now may be revealed.
    readonly property bool canReveal: shownText.length > 0 && !showsStoredKey

    signal edited(string value)
    signal committed()

    onCanRevealChanged: if (!canReveal) revealed = false

    implicitHeight: 40
    radius: 10
    color: Theme.oBgGlass
    border.width: 1
    border.color: input.activeFocus ? Theme.oBorderFocus : Theme.oBorder

    TextInput {
        id: input
        objectName: "keyField.input"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: eye.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: field.text
        echoMode: field.showsMaskedForm || (field.revealed && field.canReveal) ? TextInput.Normal : TextInput.Password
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
        objectName: "keyField.reveal"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: eyeIcon.width
        height: eyeIcon.height
        visible: field.canReveal
        focusRadius: 4
        Accessible.name: field.revealed ? qsTr("Hide key") : qsTr("Show key")
        onClicked: if (field.canReveal) field.revealed = !field.revealed

        SymbolIcon {
            id: eyeIcon
            name: field.revealed ? "eye.slash" : "eye"
            size: 12
            color: Theme.oText4
        }
        TapHandler { onTapped: eye.activate() }
    }
}
