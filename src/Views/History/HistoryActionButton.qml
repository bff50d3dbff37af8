import QtQuick
import Orvel

// A plain button of the history rows: an optional symbol and an optional
// text in one colour, no background of its own.
OrvelControl {
    id: control

    property string symbol
    property real symbolSize: 10
    property string label
    property real labelSize: 10
    property color tint: Theme.oText4
    property real spacing: 3
    // What an icon-only button does ("Copy", "Delete"), for screen readers.
    property string accessibleName

    implicitWidth: content.implicitWidth
    implicitHeight: Math.max(content.implicitHeight, 16)

    Accessible.name: qsTr(accessibleName !== "" ? accessibleName : label !== "" ? label : symbol)

    Row {
        id: content
        anchors.centerIn: parent
        spacing: control.spacing

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.symbol !== ""
            name: control.symbol
            size: control.symbolSize
            color: control.tint
        }

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            visible: control.label !== ""
            text: control.label
            font.family: Theme.fontRounded
            font.pixelSize: control.labelSize
            font.weight: Font.DemiBold
            color: control.tint
        }
    }

    TapHandler {
        onTapped: control.activate()
    }
}
