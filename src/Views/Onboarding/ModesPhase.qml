import QtQuick
import QtQuick.Layouts
import Orvel

// The tutorial's last phase: how a recording becomes text, the languages,
// two tips.
Item {
    id: phase

    required property AppState appState
    signal next()

    ModesPhaseController {
        id: modes
        active: phase.visible
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ScrollHint {
                anchors.fill: pageScroll
                z: 1
                flickable: pageScroll
            }

            Flickable {
                id: pageScroll
                anchors.fill: parent
                contentHeight: column.implicitHeight + 20
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                ColumnLayout {
                    id: column
                    y: 20
                    width: Math.min(520, phase.width - 56)
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 0

                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("How it works")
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
                        text: qsTr("Your transcription mode based on ") + "Rez"
                        font.family: Theme.fontSystem
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: Theme.oText3
                    }

                    // The demonstration.
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.topMargin: 20
                        implicitHeight: demo.implicitHeight + 32
                        radius: 16
                        color: Theme.oBgCard
                        border.color: Theme.oBorder
                        border.width: 1

                        Column {
                            id: demo
                            x: 16
                            y: 16
                            width: parent.width - 32
                            spacing: 12

                            Row {
                                spacing: 8
                                OrvelBadge { text: qsTr("Batch"); variant: Theme.Orange }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("Record \u2192 Process \u2192 Result")
                                    font.family: Theme.fontSystem
                                    font.pixelSize: 12
                                    font.weight: Font.Medium
                                    color: Theme.oText3
                                }
                            }

                            RowLayout {
                                width: parent.width - 16
                                x: 8
                                spacing: 0
                                BatchStep { Layout.preferredWidth: 72; icon: "mic.fill"; label: qsTr("Record"); isActive: modes.batchPhase === 0; isComplete: modes.batchPhase > 0 }
                                Rectangle { Layout.fillWidth: true; Layout.alignment: Qt.AlignTop; Layout.topMargin: 18; implicitHeight: 1; color: modes.batchPhase >= 1 ? Theme.opacity(Theme.oAccent, 0.4) : Theme.opacity(Theme.oText4, 0.3); Behavior on color { ColorAnimation { duration: 300 } } }
                                BatchStep { Layout.preferredWidth: 72; icon: "waveform"; label: qsTr("Process"); isActive: modes.batchPhase === 1; isComplete: modes.batchPhase > 1 }
                                Rectangle { Layout.fillWidth: true; Layout.alignment: Qt.AlignTop; Layout.topMargin: 18; implicitHeight: 1; color: modes.batchPhase >= 2 ? Theme.opacity(Theme.oAccent, 0.4) : Theme.opacity(Theme.oText4, 0.3); Behavior on color { ColorAnimation { duration: 300 } } }
                                BatchStep { Layout.preferredWidth: 72; icon: "doc.text"; label: qsTr("Result"); isActive: modes.batchPhase === 2; isComplete: false }
                            }
                        }
                    }

                    SectionLabel { Layout.topMargin: 24; text: qsTr("Language") }
                    Item {
                        Layout.fillWidth: true
                        Layout.topMargin: 10
                        implicitHeight: pills.implicitHeight + 6

                        ScrollHint {
                            objectName: "modes.languageScrollHint"
                            anchors.fill: pillScroll
                            z: 1
                            horizontal: true
                            flickable: pillScroll
                        }

                        Flickable {
                            id: pillScroll
                            anchors.fill: parent
                            contentWidth: pills.implicitWidth + 4
                            flickableDirection: Flickable.HorizontalFlick
                            boundsBehavior: Flickable.StopAtBounds
                            clip: true
                            PillGroup {
                                id: pills
                                options: modes.languages.map(l => l.value)
                                labelFor: function (value) {
                                    const entry = modes.languages.find(l => l.value === value)
                                    return entry ? entry.label : value
                                }
                                selection: modes.previewLanguage
                                onActivated: option => modes.previewLanguage = option
                            }
                        }
                    }

                    SectionLabel { Layout.topMargin: 20; Layout.fillWidth: true; text: qsTr("Quick tips") }
                    TipCard {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        icon: "doc.on.doc"
                        title: qsTr("Copy transcript with one tap")
                        subtitle: qsTr("Click the copy button or use your clipboard shortcut")
                    }
                    TipCard {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        icon: "globe"
                        title: qsTr("Switch languages anytime")
                        subtitle: qsTr("Toggle between Auto, Hindi, and English from the main screen")
                    }
                }
            }
        }

        OrvelButton {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(520, phase.width - 56)
            Layout.topMargin: 12
            Layout.bottomMargin: 28
            fullWidth: true
            title: qsTr("Next")
            onClicked: phase.next()
        }
    }
}
