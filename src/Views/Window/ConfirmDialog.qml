import QtQuick
import QtQuick.Templates as T
import Orvel

// A confirmation over the whole window, opened from any page: the window dims
// and takes no clicks (rail and tab bar included) while it is up. "Cancel" and
// Escape answer cancelled(), the destructive button confirmed(); the owner
// clears `shown` in both cases. Title, message and buttons are centred.
T.Popup {
    id: dialog

    // The owner's flag: true while the question is asked.
    property bool shown: false
    property string title
    property string message
    property string confirmLabel
    property string objectNamePrefix: "confirm"

    signal cancelled()
    signal confirmed()

    // The popup is the whole window: its background is the scrim, the card
    // sits in its middle.
    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    dim: false
    focus: true
    closePolicy: T.Popup.CloseOnEscape

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    // Escape closes the popup itself: that is a "Cancel".
    onClosed: if (shown) cancelled()

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing: Motion.easeOut }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120; easing: Motion.easeIn }
    }

    background: Rectangle {
        color: Theme.modalScrim
    }

    contentItem: Item {
        SoftShadow {
            anchors.fill: card
            anchors.margins: -extent
            anchors.topMargin: -extent + 10
            anchors.bottomMargin: -extent - 10
            radius: 40
            cornerRadius: card.radius
            color: Qt.rgba(0, 0, 0, 0.5)
        }

        Rectangle {
            id: card
            anchors.centerIn: parent
            width: Math.min(360, parent.width - 40)
            height: body.implicitHeight + 44
            radius: 16
            color: Theme.oBgRaised
            border.width: 1
            border.color: Theme.oBorderHover
            scale: dialog.opened ? 1 : 0.95
            Behavior on scale { SpringNumber { response: 0.35; dampingFraction: 0.85 } }

            Column {
                id: body
                x: 22
                y: 22
                width: parent.width - 44
                spacing: 10

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: dialog.title
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.family: Theme.fontRounded
                    font.pixelSize: 15
                    font.bold: true
                    color: Theme.oText1
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: dialog.message
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.family: Theme.fontRounded
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Theme.oText2
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    topPadding: 8
                    SupportButton {
                        objectName: dialog.objectNamePrefix + ".cancel"
                        icon: ""
                        label: qsTr("Cancel")
                        spacing: 0
                        onClicked: dialog.cancelled()
                    }
                    SupportButton {
                        objectName: dialog.objectNamePrefix + ".ok"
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
}
