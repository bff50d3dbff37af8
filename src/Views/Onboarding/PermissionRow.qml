import QtQuick
import Orvel

// One permission of the permissions step: its symbol, name and one line,
// then a check mark when granted or a "Grant" pill. A click on a row that is
// not granted asks for it; a granted row ignores clicks. A row with a
// statusText (a step with nothing to ask here) shows that text instead and
// ignores clicks too.
OrvelControl {
    id: row

    property string icon
    property string title
    property string description
    property bool isGranted: false
    property string statusText
    readonly property bool isSettled: isGranted || statusText.length > 0
    signal request()

    readonly property bool isHovered: hover.hovered

    implicitHeight: content.implicitHeight + 28

    isEnabled: !isSettled
    focusRadius: 12
    Accessible.name: title
    Accessible.description: isGranted ? qsTr("Granted") : statusText.length > 0 ? statusText : description
    onClicked: row.request()

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: row.isGranted ? Theme.opacity(Theme.oGreen, row.isHovered ? 0.04 : 0.02)
                             : Theme.opacity("white", row.isHovered ? 0.03 : 0.01)
        border.width: 1
        border.color: row.isGranted ? Theme.opacity(Theme.oGreen, 0.15) : Theme.oBorder
        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 200; easing.type: Easing.OutQuad } }
    }

    Row {
        id: content
        x: 16
        width: parent.width - 32
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Rectangle {
            id: tile
            anchors.verticalCenter: parent.verticalCenter
            width: 38
            height: 38
            radius: 10
            color: row.isGranted ? Theme.oGreenDim : Theme.oBgGlass
            Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.OutQuad } }

            SymbolIcon {
                anchors.centerIn: parent
                name: row.icon
                size: 15
                color: row.isGranted ? Theme.oGreen : Theme.oText3
                Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.OutQuad } }
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - tile.width - mark.width - 2 * content.spacing
            spacing: 1

            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: row.title
                elide: Text.ElideRight
                font.family: Theme.fontSystem
                font.pixelSize: 14
                font.bold: true
                color: Theme.oText1
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: row.description
                elide: Text.ElideRight
                font.family: Theme.fontSystem
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.oText3
            }
        }

        Item {
            id: mark
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(check.width, pill.width, status.visible ? status.implicitWidth : 0)
            height: Math.max(check.height, pill.height)

            Text {
                id: status
                textFormat: Text.PlainText
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: row.statusText.length > 0
                text: row.statusText
                font.family: Theme.fontSystem
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.oText4
            }

            SymbolIcon {
                id: check
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "checkmark.circle.fill"
                size: 16
                font.bold: true
                color: Theme.oGreen
                visible: row.statusText.length === 0
                opacity: row.isGranted ? 1 : 0
                scale: row.isGranted ? 1.2 : 0.5
                Behavior on opacity { SpringNumber { response: 0.5; dampingFraction: 0.6 } }
                Behavior on scale { SpringNumber { response: 0.5; dampingFraction: 0.6 } }
            }

            Rectangle {
                id: pill
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: grant.implicitWidth + 20
                height: grant.implicitHeight + 10
                radius: 6
                color: Theme.oBgGlass
                border.width: 1
                border.color: Theme.oBorder
                visible: !row.isSettled

                Text {
                    id: grant
                    anchors.centerIn: parent
                    text: qsTr("Grant")
                    font.family: Theme.fontSystem
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.oText3
                }
            }
        }
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        onTapped: row.activate()
    }
}
