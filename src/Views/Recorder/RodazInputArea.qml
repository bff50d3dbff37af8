import QtQuick
import Orvel

// The typed way to give Rodaz a command: suggestion chips above a rounded
// translucent input with a dictation toggle and a send button. The field
// grows from one to four lines, then scrolls; Return sends.
Column {
    id: area

    required property RecordScreenController controller

    readonly property color rodaz: Theme.rodaz
    // A translucent dark fill standing in for the ultra-thin material.
    readonly property color material: Qt.rgba(0.16, 0.16, 0.18, 0.55)

    spacing: 8

    Row {
        id: chipRow
        objectName: "recorder.rodazSuggestions"
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        visible: area.controller.suggestions.length > 0

        Repeater {
            model: area.controller.suggestions

            delegate: OrvelControl {
                id: chip
                focusRadius: height / 2
                onClicked: area.controller.chooseSuggestion(chip.modelData)
                required property string modelData
                required property int index
                objectName: "recorder.rodazSuggestion." + index
                implicitWidth: chipText.implicitWidth + 24
                implicitHeight: chipText.implicitHeight + 14
                Accessible.name: modelData

                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: area.material
                    border.width: 0.5
                    border.color: Theme.opacity(area.rodaz, 0.2)
                }

                Text {
                    id: chipText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: chip.modelData
                    color: Theme.opacity(area.rodaz, 0.85)
                    font.family: Theme.fontRounded
                    font.pixelSize: 12
                    font.weight: Font.Medium
                }

                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: chip.activate() }
            }
        }
    }

    Item {
        id: input
        objectName: "recorder.rodazInput"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(480, area.width - 64)
        height: textArea.height

        readonly property bool focused: field.activeFocus
        readonly property bool hasText: area.controller.canSubmitRodazInput

        // Background and its hairline: a gradient from the top leading to
        // the bottom trailing corner, brighter while the field has the focus.
        // A painted panel, not a Shape: the area slides in from below the
        // screen's clipped edge (see RoundedPanel).
        RoundedPanel {
            anchors.fill: parent
            radius: 22
            color: area.material
            borderWidth: 0.5
            borderColors: [Qt.rgba(1, 1, 1, input.focused ? 0.12 : 0.08),
                           Theme.opacity(area.rodaz, input.focused ? 0.25 : 0.1),
                           Qt.rgba(1, 1, 1, 0.04)]
        }

        // The text area: one to four lines, padded 16 leading, 4 trailing and
        // 6 above and below, the text 8 below its top.
        Item {
            id: textArea
            anchors.left: parent.left
            anchors.right: buttons.left
            anchors.rightMargin: 8
            height: Math.min(field.implicitHeight, 4 * fontMetrics.lineSpacing) + 16 + 12

            FontMetrics {
                id: fontMetrics
                font: field.font
            }

            Text {
                textFormat: Text.PlainText
                x: 16
                y: 14
                visible: field.text === ""
                text: qsTr("Ask Rodaz anything...")
                color: Qt.rgba(1, 1, 1, 0.3)
                font: field.font
            }

            Flickable {
                id: scroller
                x: 16
                y: 14
                width: parent.width - 20
                height: parent.height - 28
                clip: true
                contentWidth: width
                contentHeight: field.implicitHeight
                boundsBehavior: Flickable.StopAtBounds

                TextEdit {
                    id: field
                    textFormat: TextEdit.PlainText
                    objectName: "recorder.rodazInput.field"
                    width: scroller.width
                    text: area.controller.rodazTextInput
                    onTextChanged: area.controller.rodazTextInput = text
                    onCursorRectangleChanged: {
                        if (scroller.contentY >= cursorRectangle.y)
                            scroller.contentY = cursorRectangle.y
                        else if (scroller.contentY + scroller.height <= cursorRectangle.y + cursorRectangle.height)
                            scroller.contentY = cursorRectangle.y + cursorRectangle.height - scroller.height
                    }
                    wrapMode: TextEdit.Wrap
                    selectByMouse: true
                    color: "white"
                    selectionColor: Theme.opacity(area.rodaz, 0.35)
                    selectedTextColor: "white"
                    font.family: Theme.fontRounded
                    font.pixelSize: 14
                    // Tab leaves the field (it types no tab characters).
                    activeFocusOnTab: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("Ask Rodaz anything...")
                    Accessible.multiLine: true
                    Keys.onTabPressed: (event) => nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: (event) => nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    Keys.onReturnPressed: area.controller.submitRodazInput()
                    Keys.onEnterPressed: area.controller.submitRodazInput()
                }
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            // The dictation toggle.
            OrvelControl {
                id: toggle
                onClicked: area.controller.toggleDictation()
                objectName: "recorder.rodazInput.dictation"
                readonly property bool active: area.controller.micDictationActive
                width: 32
                height: 32
                radius: 16
                color: active ? Theme.opacity(area.rodaz, 0.15) : Qt.rgba(1, 1, 1, 0.06)
                Behavior on color { SpringColor { response: 0.3; dampingFraction: 0.7 } }
                Accessible.name: toggleTip.text
                Accessible.checkable: true
                Accessible.checked: active
                OrvelToolTip {
                    id: toggleTip
                    delay: 500
                    text: toggle.active ? qsTr("Dictation on — click to disable") : qsTr("Dictation off — click to enable")
                    visible: toggleHover.hovered
                }

                SymbolIcon {
                    anchors.centerIn: parent
                    name: toggle.active ? "mic.fill" : "mic.slash"
                    size: 13
                    color: toggle.active ? area.rodaz : Qt.rgba(1, 1, 1, 0.4)
                }

                HoverHandler { id: toggleHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: toggle.activate() }
            }

            // The send button.
            OrvelControl {
                id: send
                objectName: "recorder.rodazInput.send"
                isEnabled: input.hasText
                onClicked: area.controller.submitRodazInput()
                width: 32
                height: 32
                radius: 16
                color: input.hasText ? area.rodaz : Qt.rgba(1, 1, 1, 0.06)
                Accessible.name: qsTr("Send")

                SymbolIcon {
                    anchors.centerIn: parent
                    name: "arrow.up"
                    size: 13
                    font.weight: Font.Bold
                    color: input.hasText ? "white" : Qt.rgba(1, 1, 1, 0.25)
                }

                HoverHandler { enabled: input.hasText; cursorShape: Qt.PointingHandCursor }
                TapHandler {
                    onTapped: send.activate()
                }
            }
        }
    }
}
