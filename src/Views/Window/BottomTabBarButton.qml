import QtQuick
import Orvel

// One tab of the bottom tab bar: its symbol over its upper-case name, 72 pt
// wide. The lit tab is accent coloured over a tinted, glowing box; an unlit
// tab is grey and brightens under the pointer.
OrvelControl {
    id: button

    // The tab's raw value: "Home", "History", "Settings" or "Help".
    property string tab
    property string icon
    property bool isActive: false
    readonly property bool isHovered: hover.hovered

    readonly property color iconColor: isActive ? Theme.oAccent : (isHovered ? Theme.oText1 : Theme.oText3)

    objectName: "window.tab." + tab
    implicitWidth: 72
    implicitHeight: column.implicitHeight + 12

    Accessible.role: Accessible.PageTab
    Accessible.name: tab
    Accessible.selectable: true
    Accessible.selected: isActive

    Column {
        id: column
        y: 6
        width: parent.width
        spacing: 4

        Item {
            width: parent.width
            height: 28

            Item {
                id: highlight
                anchors.centerIn: parent
                width: 44
                height: 28
                opacity: button.isActive ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { SpringNumber { response: 0.3; dampingFraction: 0.75 } }

                SoftShadow {
                    anchors.fill: parent
                    anchors.margins: -extent
                    radius: 8
                    cornerRadius: 10
                    color: Theme.opacity(Theme.oAccent, 0.35)
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Theme.opacity(Theme.oAccent, 0.14)
                    border.width: 0.5
                    border.color: Theme.opacity(Theme.oAccent, 0.32)
                }
            }

            SymbolIcon {
                anchors.centerIn: parent
                name: button.icon
                size: 15
                color: button.iconColor
                Behavior on color { SpringColor { response: 0.3; dampingFraction: 0.75 } }
            }
        }

        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr(button.tab).toUpperCase()
            color: button.iconColor
            font.family: Theme.fontRounded
            font.pixelSize: 9
            font.weight: Font.ExtraBold
            font.letterSpacing: 0.14
            maximumLineCount: 1
            Behavior on color { SpringColor { response: 0.3; dampingFraction: 0.75 } }
        }
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: button.activate() }
    OrvelToolTip {
        delay: 700
        text: qsTr(button.tab)
        visible: hover.hovered
    }
}
