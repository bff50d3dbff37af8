import QtQuick
import Orvel

// A glass button with a symbol and a label (the Help page's support links,
// and in colour the About page's actions).
OrvelControl {
    id: button

    property string icon
    property string label
    property color tint: Theme.oText2
    property bool tinted: false
    property real iconSize: 13
    property real spacing: 8

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: tinted ? Theme.opacity(tint, 0.08) : Theme.oBgGlass
    border.width: 1
    border.color: tinted ? Theme.opacity(tint, 0.20) : Theme.oBorder

    Accessible.name: label

    Row {
        id: row
        anchors.centerIn: parent
        spacing: button.spacing
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            // Without a symbol the label alone is centred.
            visible: button.icon !== ""
            name: button.icon
            size: button.iconSize
            color: button.tint
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            font.family: Theme.fontRounded
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: button.tint
        }
    }

    TapHandler { onTapped: button.activate() }
}
