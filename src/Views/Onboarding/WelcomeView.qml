import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Orvel

// The first screen: the logo with its glow, the wordmark, the tagline, a
// static hint, and the speech engine as one card that moves the flow on.
Item {
    id: welcome

    required property AppState appState
    required property OnboardingFlowController flow

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item { Layout.fillHeight: true }

        // The brand block.
        Column {
            Layout.alignment: Qt.AlignHCenter
            spacing: 0

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 200
                height: 200 - 136 // the glow spills around the tile

                RadialGradient {
                    anchors.centerIn: parent
                    width: 200
                    height: 200
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: Theme.opacity(Theme.oAccent, 0.08) }
                        GradientStop { position: 0.5; color: "transparent" }
                    }
                }

                Rectangle {
                    id: tile
                    anchors.centerIn: parent
                    width: 64
                    height: 64
                    radius: 18
                    gradient: Gradient {
                        orientation: Gradient.Vertical
                        GradientStop { position: 0.0; color: Theme.oAccent }
                        GradientStop { position: 1.0; color: "#F59E0B" }
                    }
                    layer.enabled: true
                    layer.effect: DropShadow {
                        radius: 12
                        samples: 25
                        color: Theme.opacity(Theme.oAccent, 0.3)
                    }

                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "waveform"
                        size: 32
                        color: "black"
                    }
                }
            }

            Text {
                id: wordmark
                objectName: "welcome.title"
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 24
                text: "ORVEL"
                font.family: WordmarkFont.family.length > 0 ? WordmarkFont.family : Theme.fontRounded
                font.pixelSize: 36
                color: Theme.oText1
                layer.enabled: true
                layer.effect: LinearGradient {
                    start: Qt.point(0, 0)
                    end: Qt.point(0, wordmark.height)
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: Theme.oText1 }
                        GradientStop { position: 1.0; color: Theme.oText2 }
                    }
                }
            }

            Text {
                objectName: "welcome.subtitle"
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 6
                text: qsTr("Voice to text. Instant.")
                font.family: Theme.fontSystem
                font.pixelSize: 14
                font.weight: Font.Medium
                font.letterSpacing: -0.01 * 14
                color: Theme.oText3
            }

            Item { width: 1; height: 32 }

            // The static hint.
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: hintRow.implicitWidth + 64
                height: hintRow.implicitHeight + 36
                radius: 16
                color: Theme.oBgGlass
                border.color: Theme.oBorder
                border.width: 1

                Row {
                    id: hintRow
                    anchors.centerIn: parent
                    spacing: 12

                    Rectangle {
                        width: 36
                        height: 36
                        radius: 10
                        color: Theme.oBgGlassStrong
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: "mic.fill"
                            size: 14
                            color: Theme.oText3
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Hold to try it out")
                        font.family: Theme.fontSystem
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: Theme.oText3
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }

        // The engine section.
        Column {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 28
            spacing: 12

            SectionLabel { text: qsTr("Transcription engine") }

            ProviderCard {
                objectName: "welcome.providerCard.rez"
                width: parent.width
                provider: "rez"
                isSelected: welcome.appState.selectedProvider === "rez"
                badgeText: qsTr("Fastest")
                onActivated: welcome.flow.chooseProvider("rez")
            }
        }
    }
}
