import QtQuick
import Orvel

// One stored dictation: time, language badge and up to three lines of text;
// while hovered, copy (a checkmark for 1.5 s after) and delete.
Item {
    id: row

    required property string transcriptId
    required property string text
    required property string time
    required property string badgeText
    required property string badgeColor
    required property string badgeBackground

    property bool copied: false
    readonly property bool hovered: hover.hovered

    signal copyRequested()
    signal deleteRequested()

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: content.implicitHeight + 28

    HoverHandler { id: hover }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: row.hovered ? Theme.oBgGlass : "transparent"
        border.width: 1
        border.color: row.hovered ? Theme.oBorder : "transparent"
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }

    Column {
        id: content
        x: 16
        y: 14
        width: parent.width - 32
        spacing: 5

        Row {
            spacing: 6

            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: row.time
                font.family: Theme.fontMono
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.oText4
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: badge.implicitWidth + 12
                height: badge.implicitHeight + 4
                radius: height / 2
                color: Theme[row.badgeBackground]

                Text {
                    id: badge
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: row.badgeText
                    font.family: Theme.fontRounded
                    font.pixelSize: 9
                    font.weight: Font.Bold
                    font.letterSpacing: 0.05
                    color: Theme[row.badgeColor]
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: row.text
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            // 13.5 pt text with 4 pt between lines; Qt 6.4 takes whole pixels only.
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.round(13.5 * 1.25) + 4
            font.family: Theme.fontRounded
            font.pixelSize: Math.round(13.5)
            font.weight: Font.Medium
            font.letterSpacing: -0.01
            color: Theme.oText2
        }
    }

    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        spacing: 2
        // Shown under the pointer and while the keyboard is on one of them;
        // always there for Tab and screen readers.
        opacity: row.hovered || (Window.activeFocusItem !== null && Window.activeFocusItem.parent === this) ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

        HistoryActionButton {
            objectName: "copyButton"
            width: 24
            height: 24
            symbol: row.copied ? "checkmark" : "doc.on.doc"
            accessibleName: row.copied ? "Copied" : "Copy"
            symbolSize: 10
            tint: row.copied ? Theme.oGreen : Theme.oText3
            onClicked: {
                row.copyRequested()
                row.copied = true
                // The first press's reset holds: a second press does not prolong it.
                if (!copiedTimer.running)
                    copiedTimer.start()
            }
        }

        HistoryActionButton {
            objectName: "deleteButton"
            width: 24
            height: 24
            symbol: "trash"
            accessibleName: "Delete"
            symbolSize: 10
            tint: Theme.oText4
            onClicked: row.deleteRequested()
        }
    }

    Timer {
        id: copiedTimer
        interval: 1500
        onTriggered: row.copied = false
    }
}
