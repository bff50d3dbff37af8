import QtQuick
import QtQuick.Layouts
import Orvel

// The tutorial's first phase: tap the box, press the combination, Next stores it.
Item {
    id: phase

    required property AppState appState
    signal next()
    signal skip()

    TutorialShortcutRecorder {
        id: recorder
        state: phase.appState
        box: phase.captureBox
    }

    readonly property Item captureBox: box

    readonly property bool listening: recorder.capturing
    readonly property bool captured: recorder.hasPending

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            spacing: 0

            Item { Layout.fillHeight: true }

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Set your shortcut")
                font.family: Theme.fontSystem
                font.pixelSize: 22
                font.weight: Font.Black
                font.letterSpacing: -0.66
                color: Theme.oText1
            }
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Hold to record, release to transcribe.") + "\n" + qsTr("Works globally from any app.")
                lineHeight: 17
                lineHeightMode: Text.FixedHeight
                font.family: Theme.fontSystem
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.oText3
            }

            // The capture box.
            OrvelControl {
                id: box
                Layout.fillWidth: true
                Layout.topMargin: 20
                focusRadius: 20
                Accessible.name: phase.listening ? qsTr("Listening for input...") : qsTr("Tap to change shortcut")
                onClicked: recorder.start()
                implicitHeight: boxContent.implicitHeight + 56
                scale: phase.listening ? 1.02 : 1
                Behavior on scale { SpringNumber { response: 0.4; dampingFraction: 0.8 } }

                Rectangle {
                    anchors.fill: parent
                    radius: 20
                    color: phase.listening ? Theme.opacity(Theme.oAccent, 0.03)
                         : phase.captured ? Theme.opacity(Theme.oAccent, 0.02) : Theme.oBgGlass
                    border.width: phase.captured ? 1.5 : 1
                    border.color: phase.listening ? Theme.opacity(Theme.oAccent, 0.4)
                                : phase.captured ? Theme.opacity(Theme.oAccent, 0.2) : "transparent"
                }
                // The idle look's dashed outline.
                DashedOutline {
                    anchors.fill: parent
                    visible: !phase.listening && !phase.captured
                    radius: 20
                    color: Theme.oBorder
                }

                Column {
                    id: boxContent
                    anchors.centerIn: parent
                    spacing: 12

                    Item {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.max(listeningRow.implicitWidth, keysRow.implicitWidth)
                        height: 40

                        Row {
                            id: listeningRow
                            anchors.centerIn: parent
                            spacing: 8
                            opacity: phase.listening ? 1 : 0
                            visible: opacity > 0
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                            Rectangle {
                                id: dot
                                anchors.verticalCenter: parent.verticalCenter
                                width: 6
                                height: 6
                                radius: 3
                                color: Theme.oAccent
                                SequentialAnimation on scale {
                                    running: phase.listening && AmbientMotion.allowed
                                    loops: Animation.Infinite
                                    NumberAnimation { to: 1.2; duration: 1000; easing.type: Easing.InOutQuad }
                                    NumberAnimation { to: 1.0; duration: 1000; easing.type: Easing.InOutQuad }
                                }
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

                        Row {
                            id: keysRow
                            anchors.centerIn: parent
                            spacing: 8
                            opacity: phase.listening ? 0 : 1
                            visible: opacity > 0
                            scale: phase.captured ? 1.05 : 1
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                            Behavior on scale { SpringNumber { response: 0.5; dampingFraction: 0.6 } }
                            Repeater {
                                model: recorder.shownKeys
                                delegate: Row {
                                    required property string modelData
                                    required property int index
                                    spacing: 8
                                    Text {
                                        visible: index > 0
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "+"
                                        font.family: Theme.fontSystem
                                        font.pixelSize: 14
                                        font.weight: Font.DemiBold
                                        color: Theme.oText4
                                    }
                                    AnimatedKeyCap {
                                        label: modelData
                                        keyState: phase.captured ? Theme.Success : Theme.Normal
                                    }
                                }
                            }
                        }
                    }

                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: phase.listening ? qsTr("Listening for input...") : qsTr("Tap to change shortcut")
                        font.family: Theme.fontSystem
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Theme.oText4
                    }
                }

                TapHandler { onTapped: box.activate() }
            }

            OrvelTextButton {
                visible: phase.captured
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                topPadding: 6
                bottomPadding: 6
                leftPadding: 12
                rightPadding: 12
                text: qsTr("Clear shortcut")
                font.family: Theme.fontSystem
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.opacity(Theme.oAccent, 0.6)
                onClicked: recorder.discardPending()
            }

            Text {
                textFormat: Text.PlainText
                visible: recorder.errorText.length > 0
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                horizontalAlignment: Text.AlignHCenter
                text: recorder.errorText
                font.family: Theme.fontSystem
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.oRed
            }

            Item { Layout.fillHeight: true }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.bottomMargin: 28
            spacing: 8

            OrvelGhostButton {
                objectName: "shortcut.skipButton"
                title: qsTr("Skip")
                onClicked: phase.skip()
            }
            OrvelButton {
                objectName: "shortcut.nextButton"
                Layout.fillWidth: true
                fullWidth: true
                title: qsTr("Next")
                onClicked: {
                    recorder.save()
                    phase.next()
                }
            }
        }
    }
}
