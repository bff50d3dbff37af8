import QtQuick
import QtQuick.Layouts
import Orvel

// The record screen's error line: a red warning with the text (at most two
// lines) and a close button. It slides up from below and fades in while
// there is a text, and out again when the text is cleared.
Item {
    id: banner

    property string text
    signal dismissed()

    // The text stays while the banner leaves.
    property string shownText
    readonly property bool present: text !== ""
    onTextChanged: if (text !== "") shownText = text
    Component.onCompleted: shownText = text

    property real reveal: present ? 1 : 0
    Behavior on reveal { SpringNumber { response: 0.3; dampingFraction: 0.825 } }

    implicitHeight: Math.max(0, reveal) * (box.height + 8)
    visible: reveal > 0.001
    clip: true

    Rectangle {
        id: box
        objectName: "recorder.errorBanner"
        x: 20
        y: (1 - banner.reveal) * (height + 8)
        width: parent.width - 40
        height: row.implicitHeight + 20
        opacity: banner.reveal
        radius: 8
        color: Theme.opacity(Theme.oRed, 0.08)
        border.width: 1
        border.color: Theme.opacity(Theme.oRed, 0.2)

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 6

            SymbolIcon {
                name: "exclamationmark.triangle.fill"
                size: 11
                color: Theme.oRed
            }

            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: banner.shownText
                color: Theme.oRed
                font.family: Theme.fontRounded
                font.pixelSize: Math.round(11.5)
                font.weight: Font.Medium
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            OrvelControl {
                id: closeButton
                objectName: "recorder.errorBanner.close"
                focusRadius: width / 2
                onClicked: banner.dismissed()
                implicitWidth: 18
                implicitHeight: 18
                Accessible.name: qsTr("Dismiss")

                SymbolIcon {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 9
                    color: Theme.oRed
                }

                TapHandler {
                    onTapped: closeButton.activate()
                }
            }
        }
    }
}
