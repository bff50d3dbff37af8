import QtQuick
import Orvel

// One Rodaz run: time, status, script type, the request and its detail
// lines; "Show more" opens the script. While hovered: "Not working" (for a
// run that succeeded and was not reported), "Re-run" and delete.
Item {
    id: row

    required property string logId
    required property string userIntent
    required property string time
    required property string scriptType
    required property string script
    required property string statusLabel
    required property string statusIcon
    required property string statusColor
    required property var details
    required property bool showsExpander
    required property bool canReport

    property bool expanded: false
    readonly property bool hovered: hover.hovered
    readonly property color tone: Theme[statusColor]

    signal rerunRequested()
    signal reportRequested()
    signal deleteRequested()

    width: parent ? parent.width : implicitWidth
    implicitHeight: content.implicitHeight + 24

    HoverHandler { id: hover }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: row.hovered ? Theme.opacity(row.tone, 0.04) : "transparent"
        border.width: 1
        border.color: row.hovered ? Theme.opacity(row.tone, 0.15) : "transparent"
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }

    Column {
        id: content
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 8

        Row {
            spacing: 8

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "wand.and.stars"
                size: 10
                color: Theme.rodaz
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: row.time
                font.family: Theme.fontMono
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.oText4
            }
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: row.statusIcon
                size: 10
                color: row.tone
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: status.implicitWidth + 12
                height: status.implicitHeight + 4
                radius: height / 2
                color: Theme.opacity(row.tone, 0.12)

                Text {
                    id: status
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: row.statusLabel
                    font.family: Theme.fontRounded
                    font.pixelSize: 9
                    font.weight: Font.Bold
                    color: row.tone
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: row.scriptType
                font.family: Theme.fontMono
                font.pixelSize: 9
                font.weight: Font.Medium
                color: Theme.oText4
            }
        }

        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: row.userIntent
            wrapMode: Text.Wrap
            maximumLineCount: row.expanded ? 1000 : 2
            elide: Text.ElideRight
            font.family: Theme.fontRounded
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.oText2
        }

        Repeater {
            model: row.details

            Row {
                id: detail
                required property var modelData
                spacing: 6
                width: content.width

                SymbolIcon {
                    y: 2
                    name: detail.modelData.icon
                    size: 10
                    color: Theme[detail.modelData.color]
                }
                Text {
                    textFormat: Text.PlainText
                    width: detail.width - 18
                    text: detail.modelData.text
                    wrapMode: Text.Wrap
                    maximumLineCount: row.expanded ? 1000 : 2
                    elide: Text.ElideRight
                    font.family: Theme.fontRounded
                    font.pixelSize: 11
                    color: Theme.opacity(Theme[detail.modelData.color], 0.8)
                }
            }
        }

        HistoryActionButton {
            objectName: "expander"
            visible: row.showsExpander
            label: row.expanded ? "Show less" : "Show more"
            tint: Theme.oText4
            onClicked: {
                row.toggled = true
                row.expanded = !row.expanded
            }
        }

        Rectangle {
            visible: row.expanded
            width: parent.width
            height: scriptText.implicitHeight + 16
            radius: 6
            color: Qt.rgba(1, 1, 1, 0.03)

            Text {
                id: scriptText
                textFormat: Text.PlainText
                x: 8
                y: 8
                width: parent.width - 16
                text: row.script
                wrapMode: Text.WrapAnywhere
                font.family: Theme.fontMono
                font.pixelSize: 10
                color: Theme.oText3
            }
        }
    }

    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        spacing: 4
        // Shown under the pointer and while the keyboard is on one of them;
        // always there for Tab and screen readers.
        opacity: row.hovered || (Window.activeFocusItem !== null && Window.activeFocusItem.parent === this) ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

        HistoryActionButton {
            objectName: "reportButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.canReport
            symbol: "exclamationmark.triangle.fill"
            symbolSize: 9
            label: "Not working"
            tint: Theme.oOrange
            onClicked: row.reportRequested()
        }
        HistoryActionButton {
            objectName: "rerunButton"
            anchors.verticalCenter: parent.verticalCenter
            symbol: "arrow.counterclockwise"
            symbolSize: 9
            label: "Re-run"
            tint: Theme.rodaz
            onClicked: row.rerunRequested()
        }
        HistoryActionButton {
            objectName: "deleteButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            symbol: "trash"
            accessibleName: "Delete"
            tint: Theme.oText4
            onClicked: row.deleteRequested()
        }
    }

    // Only the expander animates the height, not the row's first layout.
    property bool toggled: false
    Behavior on implicitHeight {
        enabled: row.toggled
        NumberAnimation { duration: 200; easing: Motion.easeOut }
    }
}
