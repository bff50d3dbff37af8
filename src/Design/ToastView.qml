import QtQuick
import Orvel

// The transient confirmation near the bottom of the window: a tinted symbol
// and a message in a dark capsule with a faint outline of the tint.
Item {
    id: toast

    property string message
    property string icon: "checkmark.circle.fill"
    // The widest the toast may be; a longer message wraps.
    property real maximumWidth: Infinity

    readonly property color iconColor: Theme.toastIconColor(icon)

    implicitWidth: row.implicitWidth + 40
    implicitHeight: row.implicitHeight + 24

    // Screen readers announce an alert as it shows.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    SoftShadow {
        anchors.fill: capsule
        anchors.margins: -extent
        anchors.topMargin: -extent + 4
        anchors.bottomMargin: -extent - 4
        color: Theme.opacity("black", 0.4)
        radius: 16
        cornerRadius: capsule.radius
    }

    Rectangle {
        id: capsule
        anchors.fill: parent
        radius: height / 2
        color: Theme.toastBackground
        border.width: 1
        border.color: Theme.opacity(toast.iconColor, 0.3)
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: toast.icon
            size: 14
            color: toast.iconColor
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(40, toast.maximumWidth - 64))
            wrapMode: Text.Wrap
            text: toast.message
            color: "white"
            font.family: Theme.fontSystem
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
}
