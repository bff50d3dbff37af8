import QtQuick
import QtQuick.Templates as T
import Orvel

// A tooltip of the design: light text on a raised dark capsule with a faint
// outline, centred on the item it belongs to (its parent), above it or, with
// `below`, under it, and kept inside the window. It fades in after `delay`.
// Declare it inside the item: OrvelToolTip { text: ...; visible: hover.hovered }
T.ToolTip {
    id: tip

    property bool below: false

    delay: 600
    margins: 8
    padding: 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: below ? (parent ? parent.height + 6 : 0) : -height - 6
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 10

    contentItem: Text {
        id: label
        textFormat: Text.PlainText
        text: tip.text
        font.family: Theme.fontSystem
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Theme.oText1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Item {
        SoftShadow {
            anchors.fill: capsule
            anchors.margins: -extent
            anchors.topMargin: -extent + 2
            anchors.bottomMargin: -extent - 2
            radius: 10
            cornerRadius: capsule.radius
            color: Theme.opacity("black", 0.45)
        }
        Rectangle {
            id: capsule
            anchors.fill: parent
            radius: 7
            color: Theme.toastBackground
            border.width: 1
            border.color: Theme.oBorderHover
        }
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120; easing: Motion.easeOut }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100; easing: Motion.easeIn }
    }
}
