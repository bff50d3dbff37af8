import QtQuick
import Orvel

// A confirmation over the page: the page dims and takes no clicks while it
// is open; "Cancel" and the destructive button both close it.
Rectangle {
    id: dialog

    property string title
    property string message
    property string confirmLabel

    signal cancelled()
    signal confirmed()

    color: Qt.rgba(0, 0, 0, 0.6)

    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(340, parent.width - 40)
        height: body.implicitHeight + 40
        radius: 14
        color: Theme.oBgRaised
        border.width: 1
        border.color: Theme.oBorder

        Column {
            id: body
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 10

            Text {
                width: parent.width
                text: dialog.title
                wrapMode: Text.Wrap
                font.family: Theme.fontRounded
                font.pixelSize: 15
                font.bold: true
                color: Theme.oText1
            }
            Text {
                width: parent.width
                text: dialog.message
                wrapMode: Text.Wrap
                font.family: Theme.fontRounded
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.oText2
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                topPadding: 6
                SupportButton {
                    objectName: "settings.confirm.cancel"
                    icon: ""
                    label: qsTr("Cancel")
                    spacing: 0
                    onClicked: dialog.cancelled()
                }
                SupportButton {
                    objectName: "settings.confirm.ok"
                    icon: ""
                    label: dialog.confirmLabel
                    tint: Theme.oRed
                    tinted: true
                    spacing: 0
                    onClicked: dialog.confirmed()
                }
            }
        }
    }
}
