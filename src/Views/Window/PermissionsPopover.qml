import QtQuick
import Orvel

// The panel under the top bar's red permissions badge: a header, one row per
// missing permission in the watch's order, and a footer. A click on a row
// asks for that permission (Orvel's guidance and a fresh check); the rows
// never close the popover. A granted permission drops out of the list.
Popover {
    id: popover

    required property PermissionWatch permissionWatch

    width: 260
    height: content.implicitHeight + arrowHeight

    contentItem: Column {
        id: content
        objectName: "window.permissionsPopover"

        Item {
            width: parent.width
            height: header.implicitHeight + 22

            Row {
                id: header
                x: 14
                y: 12
                spacing: 8

                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "exclamationmark.triangle.fill"
                    size: 11
                    color: Theme.oRed
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("PERMISSIONS NEEDED")
                    color: Theme.oText2
                    font.family: Theme.fontRounded
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    font.letterSpacing: 0.14
                }
            }
        }

        Hairline { width: parent.width }

        Column {
            width: parent.width
            topPadding: 6
            bottomPadding: 6
            spacing: 2

            Repeater {
                model: popover.permissionWatch.missingPermissions
                delegate: PermissionsPopoverRow {
                    required property string permission
                    width: parent.width
                    onClicked: popover.permissionWatch.request(permission)
                }
            }
        }

        Hairline { width: parent.width }

        Text {
            width: parent.width
            leftPadding: 14
            rightPadding: 14
            topPadding: 10
            bottomPadding: 10
            text: qsTr("Click an item to see what Orvel needs for it and check again")
            wrapMode: Text.WordWrap
            color: Theme.oText4
            font.family: Theme.fontRounded
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
}
