import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Orvel

// The record screen, home of the main window: the big record button, the
// live transcript with Send, Copy and Clear, the error banner and, in Rodaz
// mode, a typed command input with suggestions. The main window creates it
// anew each time it is shown and sets the properties below; every decision
// is the controller's, this file only lays it out.
Item {
    id: screen

    property AppState appState
    property RodazCoordinator rodazCoordinator
    property QtObject modelContainer
    property PermissionWatch permissionWatch

    readonly property alias controller: recorder
    readonly property bool isRodaz: appState !== null && appState.appMode === "rodaz"
    readonly property bool recording: recorder.isRecording

    RecordScreenController {
        id: recorder
        appState: screen.appState
        rodazCoordinator: screen.rodazCoordinator
        modelContainer: screen.modelContainer
    }

    // The Return key; the main window hands it on while it holds the focus.
    function handleReturn() {
        recorder.handleReturn()
    }

    Keys.onReturnPressed: recorder.handleReturn()
    Keys.onEnterPressed: recorder.handleReturn()

    // Return records unless the transcript is being edited: the editor has
    // the keys from a click into it until the user does anything else here
    // (a click elsewhere, a recording, Clear), and never gets them back by
    // itself when it shows again.
    function finishEditing() {
        if (transcript.editing)
            screen.forceActiveFocus()
    }

    Connections {
        target: recorder
        function onScreenStateChanged() {
            if (recorder.isRecording || !recorder.showsActiveLayout)
                screen.finishEditing()
        }
    }

    // Over everything, taking no click: a press outside the editor ends the
    // editing before the control under it acts.
    MouseArea {
        z: 1
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => {
            const inEditor = transcript.visible
                && transcript.contains(transcript.mapFromItem(this, mouse.x, mouse.y))
            if (!inEditor)
                screen.finishEditing()
            mouse.accepted = false
        }
    }

    // Leaving the screen stops and saves its own recording (the controller
    // does the same when it goes, should the screen go without leaving).
    StackView.onDeactivating: recorder.leave()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: layouts
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The idle layout until there is text (or a command answer is
            // awaited), then the transcript layout; 0.25 s between them.
            Item {
                id: idleLayout
                objectName: "recorder.idleLayout"
                anchors.fill: parent
                opacity: recorder.showsActiveLayout ? 0 : 1
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 250; easing: Motion.easeOut } }

                onVisibleChanged: if (visible) recorder.refreshSuggestions()
                Component.onCompleted: if (visible) recorder.refreshSuggestions()

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0

                    Item { Layout.fillHeight: true }

                    // The centre piece: the glow or the live rings, the button on top.
                    Item {
                        id: centre
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: screen.recording ? 260 : 240
                        implicitHeight: implicitWidth

                        // Made anew for every recording: the rings start from rest.
                        Loader {
                            anchors.centerIn: parent
                            active: screen.recording
                            sourceComponent: RadialVisualizerView {
                                levels: screen.appState ? screen.appState.audioLevels : []
                            }
                        }

                        RecordIdleGlow {
                            anchors.centerIn: parent
                            visible: !screen.recording
                        }

                        RecordButton {
                            anchors.centerIn: parent
                            recording: screen.recording
                            onClicked: recorder.toggleRecording()
                        }

                        // Below the centre piece: what the screen waits for.
                        Text {
                            textFormat: Text.PlainText
                            objectName: "recorder.listening"
                            visible: screen.recording
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: -72
                            text: screen.isRodaz ? qsTr("Listening for command...") : qsTr("Listening...")
                            color: screen.isRodaz ? Theme.rodaz : Theme.oText3
                            font.family: Theme.fontRounded
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }

                        Column {
                            objectName: "recorder.hint"
                            visible: !screen.recording
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: -36
                            spacing: 6

                            Row {
                                anchors.horizontalCenter: parent.horizontalCenter
                                spacing: 6

                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("Press")
                                    color: Theme.oText4
                                    font.family: Theme.fontRounded
                                    font.pixelSize: Math.round(12.5)
                                    font.weight: Font.Medium
                                }
                                Row {
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 3
                                    Repeater {
                                        model: screen.appState ? screen.appState.shortcutKeys : []
                                        delegate: RecordKeyCap {
                                            required property string modelData
                                            label: modelData
                                        }
                                    }
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: screen.isRodaz ? qsTr("to command") : qsTr("to start")
                                    color: Theme.oText4
                                    font.family: Theme.fontRounded
                                    font.pixelSize: Math.round(12.5)
                                    font.weight: Font.Medium
                                }
                            }

                            // Another program holds the shortcut: say which, and
                            // offer to choose another.
                            Row {
                                objectName: "recorder.shortcutTaken"
                                anchors.horizontalCenter: parent.horizontalCenter
                                visible: screen.appState && screen.appState.takenShortcut !== ""
                                spacing: 10

                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("%1 is taken by another program").arg(
                                              screen.appState ? screen.appState.takenShortcut : "")
                                    color: Theme.oRed
                                    font.family: Theme.fontRounded
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                }
                                OrvelGhostButton {
                                    objectName: "recorder.changeShortcut"
                                    anchors.verticalCenter: parent.verticalCenter
                                    title: qsTr("Change shortcut")
                                    onClicked: {
                                        screen.appState.settingsTab = "Custom Shortcuts"
                                        screen.appState.currentView = "settings"
                                    }
                                }
                            }

                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                visible: screen.isRodaz
                                text: qsTr("Speak a command and Rodaz will execute it")
                                color: Theme.opacity(Theme.rodaz, 0.6)
                                font.family: Theme.fontRounded
                                font.pixelSize: 11
                                font.weight: Font.Medium
                            }
                        }
                    }

                    Item { Layout.fillHeight: true }

                    // Rodaz mode with nothing under way: type a command instead.
                    RodazInputArea {
                        id: rodazArea
                        Layout.fillWidth: true
                        controller: recorder
                        property real reveal: recorder.showsRodazInput ? 1 : 0
                        Behavior on reveal { NumberAnimation { duration: 250; easing: Motion.easeOut } }
                        Layout.preferredHeight: implicitHeight * reveal
                        Layout.bottomMargin: 20 * reveal
                        opacity: reveal
                        visible: reveal > 0
                        transform: Translate { y: (1 - rodazArea.reveal) * 40 }
                    }
                }
            }

            Item {
                id: activeLayout
                objectName: "recorder.activeLayout"
                anchors.fill: parent
                opacity: recorder.showsActiveLayout ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 250; easing: Motion.easeOut } }

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0

                    RecordTranscriptPanel {
                        id: transcript
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        Layout.preferredHeight: implicitHeight
                        Layout.maximumHeight: 220
                        visible: recorder.showsTranscriptSection
                        appState: screen.appState
                        recording: screen.recording
                    }

                    // Send, Copy and Clear once there is text and nothing records.
                    RowLayout {
                        objectName: "recorder.actions"
                        Layout.fillWidth: true
                        Layout.leftMargin: 24
                        Layout.rightMargin: 24
                        Layout.topMargin: 10
                        visible: recorder.showsActions
                        spacing: 6

                        Item { Layout.fillWidth: true }

                        OrvelChip {
                            objectName: "recorder.send"
                            visible: recorder.showsSendChip
                            title: "Send"
                            icon: "wand.and.stars"
                            onClicked: recorder.sendToRodaz()
                        }
                        OrvelIconButton {
                            objectName: "recorder.copy"
                            icon: recorder.showCopied ? "checkmark" : "doc.on.doc"
                            label: recorder.showCopied ? "Copied" : "Copy"
                            size: 28
                            onClicked: recorder.copyTranscript()
                            OrvelToolTip {
                                delay: 500
                                text: recorder.showCopied ? qsTr("Copied") : qsTr("Copy")
                                visible: parent.isHovered
                            }
                        }
                        OrvelIconButton {
                            objectName: "recorder.clear"
                            icon: "trash"
                            label: "Clear"
                            size: 28
                            onClicked: {
                                recorder.clearTranscript()
                                screen.forceActiveFocus()
                            }
                            OrvelToolTip {
                                delay: 500
                                text: qsTr("Clear")
                                visible: parent.isHovered
                            }
                        }
                    }

                    Item { Layout.fillHeight: true }

                    // The bars and the rings while recording, the button below.
                    ColumnLayout {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.bottomMargin: 8
                        spacing: 16

                        Loader {
                            Layout.alignment: Qt.AlignHCenter
                            active: screen.recording
                            visible: active
                            sourceComponent: BarVisualizerView {
                                levels: screen.appState ? screen.appState.audioLevels : []
                            }
                        }

                        Item {
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: screen.recording ? 260 : 72
                            implicitHeight: implicitWidth

                            Loader {
                                anchors.centerIn: parent
                                active: screen.recording
                                sourceComponent: RadialVisualizerView {
                                    levels: screen.appState ? screen.appState.audioLevels : []
                                }
                            }

                            RecordButton {
                                anchors.centerIn: parent
                                recording: screen.recording
                                onClicked: recorder.toggleRecording()
                            }
                        }
                    }
                }
            }
        }

        RecordErrorBanner {
            Layout.fillWidth: true
            text: recorder.errorText
            onDismissed: recorder.dismissError()
        }
    }
}
