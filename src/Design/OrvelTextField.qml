import QtQuick
import Orvel

// The single-line text input: an optional upper-case caption, a rounded glass
// box with the entry (plain or secure, rounded or monospaced), an eye button
// that reveals a secure entry, and a red message under the box when the
// caller's rule rejects the text. The rule runs on every change of the text,
// never when the field first shows. focusLost() is emitted when the entry
// loses the focus and when Return is pressed in it.
Column {
    id: field

    property string label
    property alias text: input.text
    property string placeholder
    property bool isSecure: false
    property bool isMonospace: false
    // function (text) -> error message, or null/undefined when acceptable.
    property var validationRule: null

    signal focusLost()

    property bool showText: false
    // null when there is no error; an empty message still turns the border red.
    property var validationError: null
    readonly property bool isFocused: input.activeFocus
    readonly property bool hasError: validationError !== null && validationError !== undefined
    property alias input: input
    property alias eye: eye

    property bool _ready: false
    property string _shownMessage

    width: 280
    spacing: 6

    Component.onCompleted: _ready = true

    Connections {
        target: input
        function onTextChanged() {
            if (!field._ready || typeof field.validationRule !== "function")
                return
            const result = field.validationRule(input.text)
            field.validationError = (result === undefined) ? null : result
        }
    }

    onValidationErrorChanged: if (hasError && validationError !== "") _shownMessage = validationError

    Text {
        textFormat: Text.PlainText
        visible: field.label !== ""
        text: qsTr(field.label).toUpperCase()
        color: Theme.oText4
        font.family: Theme.fontRounded
        font.pixelSize: 11
        font.weight: Font.Bold
        font.letterSpacing: 0.06 * 11
    }

    Item {
        id: box
        width: field.width
        height: input.implicitHeight + 22

        scale: field.isFocused ? 1.01 : 1
        Behavior on scale { SpringNumber { response: 0.3; dampingFraction: 0.8 } }

        SoftShadow {
            anchors.fill: parent
            anchors.margins: -extent
            color: Theme.opacity(Theme.oAccent, 0.08)
            radius: 6
            cornerRadius: 12
            opacity: field.isFocused ? 1 : 0
            Behavior on opacity { SpringNumber { response: 0.3; dampingFraction: 0.8 } }
        }

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Theme.oBgGlass
            border.width: field.isFocused ? 1.5 : 1
            border.color: field.hasError ? Theme.oRed : (field.isFocused ? Theme.oBorderFocus : Theme.oBorder)
            Behavior on border.color { SpringColor { response: 0.3; dampingFraction: 0.8 } }
            Behavior on border.width { SpringNumber { response: 0.3; dampingFraction: 0.8 } }
        }

        TextInput {
            id: input
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.right: eye.visible ? eye.left : parent.right
            anchors.rightMargin: eye.visible ? 8 : 14
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            color: Theme.oText1
            selectionColor: Theme.opacity(Theme.oAccent, 0.35)
            selectedTextColor: Theme.oText1
            font.family: field.isMonospace ? Theme.fontMono : Theme.fontRounded
            font.pixelSize: 14
            font.weight: Font.Medium
            echoMode: field.isSecure && !field.showText ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u2022"
            selectByMouse: true
            onActiveFocusChanged: if (!activeFocus) field.focusLost()
            onAccepted: field.focusLost()
            activeFocusOnTab: true
            // Screen readers get the name and only mask characters of a
            // secret, shown or not (ControlAccessible); a secret entry is no
            // EditableText to Qt, which would otherwise announce each edit's
            // text.
            readonly property bool keepsSecret: field.isSecure
            readonly property string accessibleName: field.label !== "" ? qsTr(field.label) : qsTr(field.placeholder)
            Accessible.role: keepsSecret ? Accessible.Pane : Accessible.EditableText
            Accessible.name: accessibleName

            Text {
                textFormat: Text.PlainText
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                visible: input.text.length === 0 && field.placeholder !== ""
                text: qsTr(field.placeholder)
                color: Theme.oText3
                font: input.font
                elide: Text.ElideRight
            }
        }

        OrvelControl {
            id: eye
            visible: field.isSecure
            focusRadius: 4
            Accessible.name: field.showText ? qsTr("Hide key") : qsTr("Show key")
            onClicked: field.showText = !field.showText
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: eyeSymbol.width
            height: eyeSymbol.height

            SymbolIcon {
                id: eyeSymbol
                name: field.showText ? "eye.slash" : "eye"
                size: 13
                color: Theme.oText4
            }

            TapHandler {
                onTapped: eye.activate()
            }
        }
    }

    // The message slides in from above and fades; it leaves the same way.
    Item {
        id: messageBox
        readonly property bool shown: field.hasError && field.validationError !== ""
        width: field.width
        height: shown ? message.implicitHeight + 2 : 0
        clip: true
        Behavior on height { SpringNumber { response: 0.4; dampingFraction: 0.8 } }

        Text {
            id: message
            textFormat: Text.PlainText
            y: messageBox.shown ? 2 : -implicitHeight
            opacity: messageBox.shown ? 1 : 0
            width: parent.width
            wrapMode: Text.Wrap
            text: field._shownMessage
            color: Theme.oRed
            font.family: Theme.fontRounded
            font.pixelSize: 11
            font.weight: Font.Medium
            Behavior on y { SpringNumber { response: 0.4; dampingFraction: 0.8 } }
            Behavior on opacity { SpringNumber { response: 0.4; dampingFraction: 0.8 } }
        }
    }
}
