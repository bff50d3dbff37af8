import QtQuick
import Orvel

// One step of the modes demonstration: a circle with its symbol, and a label.
Column {
    id: step

    property string icon
    property string label
    property bool isActive: false
    property bool isComplete: false

    spacing: 6

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 36
        height: 36
        radius: 18
        color: step.isActive ? Theme.opacity(Theme.oAccent, 0.15)
             : step.isComplete ? Theme.opacity(Theme.oGreen, 0.1) : Theme.oBgGlass
        scale: step.isActive ? 1.1 : 1
        Behavior on scale { SpringNumber { response: 0.3; dampingFraction: 0.7 } }
        SymbolIcon {
            anchors.centerIn: parent
            name: step.isComplete ? "checkmark" : step.icon
            size: 14
            color: step.isComplete ? Theme.oGreen : step.isActive ? Theme.oAccent : Theme.oText4
        }
    }
    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        text: step.label
        font.family: Theme.fontSystem
        font.pixelSize: 10
        font.weight: Font.DemiBold
        color: step.isActive ? Theme.oText1 : Theme.oText3
    }
}
