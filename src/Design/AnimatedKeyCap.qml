import QtQuick
import Orvel

// One keyboard key as a small raised cap whose colours tell its state
// (keyState: Theme.Normal, Theme.Active, Theme.Success, Theme.Error); a change of state
// springs the colours, the border width and the glow. The cap's size follows
// its label.
Item {
    id: cap

    property string label
    property int keyState: Theme.Normal

    readonly property var look: Theme.keyCapLook(keyState)

    implicitWidth: text.implicitWidth + 32
    implicitHeight: text.implicitHeight + 16

    // The glow.
    SoftShadow {
        anchors.fill: face
        anchors.margins: -extent
        radius: 8
        cornerRadius: face.radius
        color: cap.look.glowRadius > 0 ? cap.look.glow : Theme.opacity(cap.look.text, 0)
        Behavior on color { SpringColor { response: 0.3; dampingFraction: 0.7 } }
    }

    // The key's lower edge, 2 pt below.
    Rectangle {
        x: 0
        y: 2
        width: face.width
        height: face.height
        radius: face.radius
        color: Theme.oBorder
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 8
        color: cap.look.background
        border.color: cap.look.border
        border.width: cap.look.borderWidth
        Behavior on color { SpringColor { response: 0.3; dampingFraction: 0.7 } }
        Behavior on border.color { SpringColor { response: 0.3; dampingFraction: 0.7 } }
        Behavior on border.width { SpringNumber { response: 0.3; dampingFraction: 0.7 } }
    }

    Text {
        id: text
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: cap.label
        color: cap.look.text
        font.family: Theme.fontMono
        font.pixelSize: 13
        font.weight: Font.Bold
        font.letterSpacing: 0.02 * 13
        Behavior on color { SpringColor { response: 0.3; dampingFraction: 0.7 } }
    }
}
