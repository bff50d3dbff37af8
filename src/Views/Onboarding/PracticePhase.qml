import QtQuick
import QtQuick.Layouts
import Orvel

// The tutorial's practice: hold the shortcut in this window, speak, let go.
Item {
    id: phase

    required property AppState appState
    signal next()
    signal skip()

    PracticePhaseController {
        id: practice
        appState: phase.appState
        active: phase.visible
    }

    readonly property int capState: ({ "normal": Theme.Normal, "active": Theme.Active,
                                       "success": Theme.Success, "error": Theme.Error })[practice.keyCapState]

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
                text: qsTr("Practice: Hold to Record")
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
                text: practice.hintText
                font.family: Theme.fontSystem
                font.pixelSize: 13
                font.weight: Font.Medium
                color: practice.wrongKeyFlash ? Theme.oRed : Theme.oText3
                Behavior on color { ColorAnimation { duration: 200 } }
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                spacing: 8
                Repeater {
                    model: practice.shortcutKeys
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
                        AnimatedKeyCap { label: modelData; keyState: phase.capState }
                    }
                }
            }

            // The practice box.
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 16
                implicitHeight: 140 + 40
                radius: 20
                color: practice.isHolding ? Theme.opacity(Theme.oAccent, 0.03) : Theme.oBgGlass
                border.width: practice.isHolding ? 1.5 : 1
                border.color: practice.isHolding ? Theme.opacity(Theme.oAccent, 0.3)
                            : practice.practiceSuccess ? Theme.opacity(Theme.oGreen, 0.2) : Theme.oBorder

                // Holding.
                Column {
                    anchors.centerIn: parent
                    spacing: 16
                    visible: practice.isHolding
                    Item {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 64
                        height: 64
                        Rectangle {
                            anchors.fill: parent
                            radius: 32
                            color: Theme.opacity(Theme.oAccent, 0.1)
                            SequentialAnimation on scale {
                                running: practice.isHolding && AmbientMotion.allowed
                                loops: Animation.Infinite
                                NumberAnimation { to: 1.3; duration: 1000; easing.type: Easing.InOutQuad }
                                NumberAnimation { to: 1.0; duration: 1000; easing.type: Easing.InOutQuad }
                            }
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            width: 48
                            height: 48
                            radius: 24
                            color: Theme.opacity(Theme.oAccent, 0.2)
                            SymbolIcon { anchors.centerIn: parent; name: "mic.fill"; size: 20; color: Theme.oAccent }
                        }
                    }
                    WaveformView { anchors.horizontalCenter: parent.horizontalCenter; levels: practice.audioLevels }
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(implicitWidth, phase.width - 120)
                        horizontalAlignment: Text.AlignHCenter
                        maximumLineCount: 3
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        text: practice.liveTranscript.length > 0
                              ? practice.liveTranscript
                              : qsTr("Recording... %1s").arg(Number(practice.holdDuration).toLocaleString(Qt.locale(), 'f', 1))
                        font.family: Theme.fontSystem
                        font.pixelSize: practice.liveTranscript.length > 0 ? 13 : 12
                        font.weight: practice.liveTranscript.length > 0 ? Font.Medium : Font.DemiBold
                        color: practice.liveTranscript.length > 0 ? Theme.oText1 : Theme.oAccent
                    }
                }

                // Passed.
                Column {
                    anchors.centerIn: parent
                    spacing: 12
                    visible: !practice.isHolding && practice.practiceSuccess
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 48
                        height: 48
                        radius: 24
                        color: Theme.opacity(Theme.oGreen, 0.15)
                        SymbolIcon { anchors.centerIn: parent; name: "checkmark"; size: 20; color: Theme.oGreen }
                    }
                    Text {
                        visible: !practice.showTranscript
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: qsTr("Transcribing...")
                        font.family: Theme.fontSystem
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: Theme.oText3
                    }
                    Rectangle {
                        visible: practice.showTranscript && practice.liveTranscript.length > 0
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(transcript.implicitWidth + 40, phase.width - 96)
                        height: transcript.implicitHeight + 24
                        radius: 12
                        color: Theme.oBgGlass
                        Text {
                            id: transcript
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            width: parent.width - 40
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: practice.liveTranscript
                            font.family: Theme.fontSystem
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: Theme.oText2
                        }
                    }
                }

                // Idle.
                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    visible: !practice.isHolding && !practice.practiceSuccess
                    SymbolIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "mic"; size: 24; color: Theme.oText4 }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: qsTr("Try it now")
                        font.family: Theme.fontSystem
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Theme.oText4
                    }
                }
            }

            Item { Layout.fillHeight: true }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.bottomMargin: 28
            spacing: 8
            OrvelGhostButton { title: qsTr("Skip"); onClicked: phase.skip() }
            OrvelButton {
                Layout.fillWidth: true
                fullWidth: true
                title: qsTr("Next")
                opacity: practice.practiceSuccess ? 1 : 0.4
                isEnabled: practice.practiceSuccess
                onClicked: if (practice.practiceSuccess) phase.next()
            }
        }
    }
}
