import QtQuick
import Orvel

// One speech engine as a selectable card: its tile, name, badge, subtitle,
// tags and a radio mark. Hovering shrinks it slightly.
OrvelControl {
    id: card

    property string provider: "rez"
    property bool isSelected: false
    property int badge: Theme.Accent
    property string badgeText
    signal activated()

    focusRadius: 16
    Accessible.role: Accessible.RadioButton
    Accessible.name: "Rez"
    Accessible.checkable: true
    Accessible.checked: isSelected
    onClicked: card.activated()

    readonly property bool isHovered: hover.hovered

    implicitHeight: row.implicitHeight + 32
    scale: isHovered ? 0.98 : 1
    Behavior on scale { SpringNumber { response: 0.2; dampingFraction: 0.9 } }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: card.isSelected ? Theme.opacity(Theme.oAccent, 0.04) : Theme.oBgCard
        border.color: card.isSelected ? Theme.oAccent : Theme.oBorder
        border.width: card.isSelected ? 2 : 1
        Behavior on color { ColorAnimation { duration: 250 } }
    }

    Row {
        id: row
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 32
        spacing: 14

        Rectangle {
            id: icon
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 10
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#F55036" }
                GradientStop { position: 1.0; color: "#B0301C" }
            }
            Text {
                anchors.centerIn: parent
                text: "F"
                color: "white"
                font.family: Theme.fontSystem
                font.pixelSize: 15
                font.weight: Font.Black
            }
        }

        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - icon.width - radio.width - 2 * row.spacing
            spacing: 2

            Row {
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Rez"
                    font.family: Theme.fontSystem
                    font.pixelSize: 14
                    font.bold: true
                    font.letterSpacing: -0.02 * 14
                    color: Theme.oText1
                }
                OrvelBadge {
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.badgeText
                    variant: card.badge
                }
            }
            Text {
                width: parent.width
                text: qsTr("Rez engine \u00B7 Groq Whisper, pause-cut segments in parallel, Scribe fallback")
                elide: Text.ElideRight
                font.family: Theme.fontSystem
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.oText3
            }
            Item { width: 1; height: 4 }
            Row {
                spacing: 5
                OrvelTag { text: qsTr("Whisper v3 Turbo") }
                OrvelTag { text: qsTr("Segmented") }
            }
        }

        Item {
            id: radio
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            Rectangle {
                anchors.fill: parent
                radius: 9
                color: "transparent"
                border.width: 2
                border.color: card.isSelected ? Theme.oAccent : Theme.oText4
            }
            Rectangle {
                anchors.centerIn: parent
                width: 8
                height: 8
                radius: 4
                color: card.isSelected ? Theme.oAccent : "transparent"
            }
        }
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: card.activate() }
}
