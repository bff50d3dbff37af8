import QtQuick
import QtQuick.Controls
import Orvel

// The card on which the user reads a Rodaz script before it runs: the
// command that asked for it, the model's explanation, the script's kind, the
// script itself and, when the safety check matches, a red warning. "Execute"
// approves and "Cancel" refuses; the card decides nothing itself.
Item {
    id: card

    property string script
    property string explanation
    property string scriptTypeIcon
    property string scriptTypeLabel
    property string userCommand
    property string safetyWarning

    signal approve
    signal deny

    readonly property color accent: Theme.hex(0xDFF000)
    readonly property alias scriptBoxHeight: scriptBox.height

    implicitWidth: 420
    implicitHeight: stack.implicitHeight
    width: implicitWidth
    height: implicitHeight

    // Two shadows: black at 50 % (40 points of blur, 10 points down), then a
    // faint accent glow (30 points) all around.
    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        anchors.topMargin: -extent + 10
        anchors.bottomMargin: -extent - 10
        color: Qt.rgba(0, 0, 0, 0.5)
        radius: 40
        cornerRadius: 20
    }
    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        color: Theme.opacity(card.accent, 0.1)
        radius: 30
        cornerRadius: 20
    }

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: Theme.oBgRaised
        border.width: 1
        border.color: Theme.opacity(card.accent, 0.2)
    }

    Column {
        id: stack

        width: parent.width
        spacing: 0

        Item { width: 1; height: 24 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            radius: 28
            color: Theme.opacity(card.accent, 0.12)

            SymbolIcon {
                anchors.centerIn: parent
                name: "wand.and.stars"
                size: 24
                color: card.accent
            }
        }

        Item { width: 1; height: 14 }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Execute Script?")
            color: Theme.oText1
            font.family: Theme.fontSystem
            font.pixelSize: 17
            font.weight: Font.Bold
        }

        Item { width: 1; height: 6 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "mic.fill"
                size: 10
                color: Theme.oText4
            }
            Text {
                objectName: "userCommand"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, card.width - 60)
                text: qsTr("\"%1\"").arg(card.userCommand)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: Theme.oText3
                font.family: Theme.fontSystem
                font.pixelSize: 13
                font.weight: Font.Medium
                font.italic: true
            }
        }

        Item { width: 1; height: 12 }
        Text {
            x: 20
            width: parent.width - 40
            text: card.explanation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            lineHeightMode: Text.FixedHeight
            lineHeight: fontMetrics.height + 3
            color: Theme.oText2
            font.family: Theme.fontSystem
            font.pixelSize: 13
            font.weight: Font.Medium

            FontMetrics {
                id: fontMetrics
                font.family: Theme.fontSystem
                font.pixelSize: 13
            }
        }

        Item { width: 1; height: 12 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: badge.implicitWidth + 20
            height: badge.implicitHeight + 8
            radius: height / 2
            color: Theme.opacity(card.accent, 0.1)

            Row {
                id: badge

                anchors.centerIn: parent
                spacing: 6

                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: card.scriptTypeIcon
                    size: 10
                    color: card.accent
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "badgeLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.scriptTypeLabel
                    color: card.accent
                    font.family: Theme.fontSystem
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
        }

        Item { width: 1; height: 14 }
        // The script, scrolling inside a box of at most 180 points.
        Rectangle {
            id: scriptBox

            objectName: "scriptBox"
            x: 20
            width: parent.width - 40
            height: Math.min(180, scriptText.implicitHeight)
            radius: 10
            color: Qt.rgba(0, 0, 0, 0.3)
            border.width: 1
            border.color: Theme.oBorder
            clip: true

            ScrollView {
                anchors.fill: parent
                anchors.margins: 1
                // The indicator shows whenever the script is longer than the box.
                ScrollBar.vertical.policy: scriptText.implicitHeight > scriptBox.height ? ScrollBar.AlwaysOn
                                                                                         : ScrollBar.AlwaysOff
                contentWidth: availableWidth

                TextEdit {
                    id: scriptText

                    width: scriptBox.width - 2
                    padding: 12
                    text: card.script
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Theme.oText2
                    selectionColor: Theme.opacity(card.accent, 0.35)
                    font.family: Theme.fontMono
                    font.pixelSize: 12
                    font.weight: Font.Medium
                }
            }
        }

        // The safety warning, only when the check matched.
        Item {
            visible: card.safetyWarning.length > 0
            width: parent.width
            height: visible ? warning.height + 10 : 0

            Rectangle {
                id: warning

                objectName: "safetyWarning"
                x: 20
                y: 10
                width: parent.width - 40
                height: warningRow.implicitHeight + 16
                radius: 8
                color: Theme.opacity(Theme.oRed, 0.08)

                Row {
                    id: warningRow

                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "exclamationmark.triangle.fill"
                        size: 11
                        color: Theme.oRed
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: warning.width - 28 - 17
                        text: card.safetyWarning
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.oRed
                        font.family: Theme.fontSystem
                        font.pixelSize: 11
                        font.weight: Font.Medium
                    }
                }
            }
        }

        Item { width: 1; height: 16 }
        Row {
            x: 20
            width: parent.width - 40
            spacing: 10

            // Cancel: only its colours change under the pointer.
            // Both take Tab and act on Return only, so a stray Space answers
            // nothing; Return on "Execute" counts once the card is armed.
            OrvelControl {
                id: cancel

                objectName: "cancelButton"
                width: (parent.width - 10) / 2
                height: cancelLabel.implicitHeight + 22
                focusRadius: 10
                actsOnSpace: false
                Accessible.name: qsTr("Cancel")
                onClicked: card.deny()

                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: cancelHover.hovered ? Theme.oBgGlassStrong : Theme.oBgGlass
                    border.width: 1
                    border.color: cancelHover.hovered ? Theme.oBorderHover : Theme.oBorder
                }

                Text {
                    id: cancelLabel
                    textFormat: Text.PlainText

                    anchors.centerIn: parent
                    text: qsTr("Cancel")
                    color: cancelHover.hovered ? Theme.oText1 : Theme.oText2
                    font.family: Theme.fontSystem
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                HoverHandler { id: cancelHover }
                TapHandler { onTapped: cancel.activate() }
            }

            // Execute: grows by 2 % with a green glow under the pointer.
            OrvelControl {
                id: execute
                objectName: "executeButton"
                focusRadius: 10
                actsOnSpace: false
                Accessible.name: qsTr("Execute")
                onClicked: card.approve()
                width: (parent.width - 10) / 2
                height: cancel.height
                scale: executeHover.hovered ? 1.02 : 1.0

                Behavior on scale { SpringNumber { response: 0.2; dampingFraction: 0.825 } }

                // The green glow under the pointer.
                SoftShadow {
                    anchors.fill: parent
                    anchors.margins: -extent
                    color: Theme.opacity(Theme.oGreen, 0.3)
                    radius: 12
                    cornerRadius: 10
                    opacity: executeHover.hovered ? 1 : 0
                    Behavior on opacity { SpringNumber { response: 0.2; dampingFraction: 0.825 } }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Theme.oGreen

                    Row {
                        anchors.centerIn: parent
                        spacing: 6

                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "play.fill"
                            size: 11
                            color: "black"
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Execute")
                            color: "black"
                            font.family: Theme.fontSystem
                            font.pixelSize: 13
                            font.weight: Font.Bold
                        }
                    }
                }
                HoverHandler { id: executeHover }
                TapHandler { onTapped: execute.activate() }
            }
        }
        Item { width: 1; height: 22 }
    }
}
