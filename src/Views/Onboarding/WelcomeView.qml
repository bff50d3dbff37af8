import QtQuick
import QtQuick.Layouts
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
                width: 64
                height: 64

                // The glow: a soft accent circle, 200 pt wide, behind the tile.
                SoftShadow {
                    anchors.centerIn: parent
                    width: 120 + 2 * extent
                    height: 120 + 2 * extent
                    color: Theme.opacity(Theme.oAccent, 0.08)
                    radius: 40
                    cornerRadius: 60
                }
                SoftShadow {
                    anchors.fill: tile
                    anchors.margins: -extent
                    color: Theme.opacity(Theme.oAccent, 0.3)
                    radius: 12
                    cornerRadius: tile.radius
                }

                Rectangle {
                    id: tile
                    anchors.fill: parent
                    radius: 18
                    gradient: Gradient {
                        orientation: Gradient.Vertical
                        GradientStop { position: 0.0; color: Theme.oAccent }
                        GradientStop { position: 1.0; color: "#F59E0B" }
                    }

                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "waveform"
                        size: 32
                        color: "black"
                    }
                }
            }

            // The wordmark, filled top to bottom from the brightest text
            // colour to the second.
            Canvas {
                id: wordmark
                objectName: "welcome.title"
                anchors.horizontalCenter: parent.horizontalCenter
                readonly property string family: WordmarkFont.family.length > 0 ? WordmarkFont.family : Theme.fontRounded
                width: metrics.advanceWidth + 4
                height: 24 + metrics.height
                Accessible.name: "ORVEL"
                TextMetrics {
                    id: metrics
                    text: "ORVEL"
                    font.family: wordmark.family
                    font.pixelSize: 36
                }
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const top = 24
                    const fill = ctx.createLinearGradient(0, top, 0, top + metrics.height)
                    fill.addColorStop(0, Theme.oText1)
                    fill.addColorStop(1, Theme.oText2)
                    ctx.fillStyle = fill
                    ctx.font = "36px \"" + family + "\""
                    ctx.textBaseline = "top"
                    ctx.fillText("ORVEL", 2, top)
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
