import QtQuick
import Orvel

// One recording kept because its transcription failed: when and how long, a
// mark when part of it was transcribed, why it failed, and the buttons to
// transcribe it again or discard it.
Item {
    id: row

    required property string recordingId
    required property string when
    required property string duration
    required property string reason
    required property bool partial
    required property bool busy

    signal transcribeRequested()
    signal discardRequested()

    implicitHeight: content.implicitHeight + 28

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.opacity(Theme.oRed, 0.06)
        border.width: 1
        border.color: Theme.opacity(Theme.oRed, 0.25)
    }

    Column {
        id: content
        x: 16
        y: 14
        width: parent.width - 32
        spacing: 6

        Row {
            spacing: 6

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.triangle.fill"
                size: 12
                color: Theme.oRed
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: row.when + "  \u00b7  " + row.duration
                font.family: Theme.fontMono
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.oText4
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.partial
                text: "\u00b7  Partly transcribed"
                font.family: Theme.fontRounded
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.oRed
            }
        }

        Text {
            objectName: "keptReason"
            width: parent.width
            text: row.reason
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontRounded
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.oText2
        }

        Row {
            spacing: 16

            HistoryActionButton {
                objectName: "transcribeAgain"
                symbol: "arrow.clockwise"
                symbolSize: 12
                label: row.busy ? "Transcribing\u2026" : "Transcribe again"
                labelSize: 12
                spacing: 4
                // Stays a tab stop while busy (a disabled button would drop
                // the keyboard's focus); a second request is not made.
                tint: row.busy ? Theme.oText4 : Theme.oAccent
                onClicked: {
                    if (!row.busy)
                        row.transcribeRequested()
                }
            }
            HistoryActionButton {
                objectName: "discardKept"
                visible: !row.busy
                symbol: "trash"
                symbolSize: 12
                label: "Discard"
                labelSize: 12
                spacing: 4
                tint: Theme.oText4
                onClicked: row.discardRequested()
            }
        }
    }
}
