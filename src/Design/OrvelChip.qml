import QtQuick
import Orvel

// A capsule chip with an optional symbol and a title, neutral or accent. The
// neutral chip's text and border brighten under the pointer at once; the
// accent chip looks the same hovered or not.
OrvelControl {
    id: control

    property string title
    property string icon
    property bool isAccent: false

    readonly property bool isHovered: hover.hovered
    readonly property color foreground: isAccent ? Theme.oAccent : (isHovered ? Theme.oText1 : Theme.oText2)

    implicitWidth: content.implicitWidth + 28
    focusRadius: height / 2
    implicitHeight: content.implicitHeight + 14

    Accessible.role: Accessible.Button
    Accessible.name: qsTr(title)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: control.isAccent ? Theme.oAccentDim : Theme.oBgGlass
        border.width: 1
        border.color: control.isAccent ? Theme.opacity(Theme.oAccent, 0.15)
                                       : (control.isHovered ? Theme.oBorderHover : Theme.oBorder)
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 5

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.icon !== ""
            name: control.icon
            size: 11
            color: control.foreground
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr(control.title)
            color: control.foreground
            font.family: Theme.fontRounded
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        onTapped: control.activate()
    }
}
