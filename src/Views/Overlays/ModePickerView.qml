import QtQuick
import Orvel

// The mode picker's card: a header with the key hint, then one row per mode,
// the highlighted one in its mode's colour. Keys and clicks go to the
// controller, which decides what they do.
Item {
    id: root

    required property ModePickerController controller

    // The shape the window keeps when the desktop has no compositor.
    readonly property rect maskRect: Qt.rect(card.x, card.y, card.width, card.height)
    readonly property real maskRadius: 14

    focus: true
    Keys.onPressed: (event) => { event.accepted = root.controller.handleKey(event.key) }

    // Shadow: black at 0.5, 30 points of blur, 8 points down.
    SoftShadow {
        anchors.fill: card
        anchors.margins: -extent
        anchors.topMargin: -extent + 8
        anchors.bottomMargin: -extent - 8
        color: Qt.rgba(0, 0, 0, 0.5)
        radius: 30
        cornerRadius: card.radius
    }

    Rectangle {
        id: card

        x: 40
        width: root.width - 80
        height: column.implicitHeight
        anchors.verticalCenter: parent.verticalCenter
        radius: 14
        // The outline, one point wide inside the card's edge: white at 0.15
        // at the top fading to 0.05 at the bottom.
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.15) }
            GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0.05) }
        }
        clip: true

        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: 13
            color: Qt.rgba(0.08, 0.08, 0.09, 1)
        }

        Column {
            id: column

            width: parent.width
            spacing: 0

            Item {
                objectName: "pickerHeader"
                width: parent.width
                height: header.implicitHeight + 20

                Row {
                    id: header

                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow.up.arrow.down"
                        size: 10
                        color: Qt.rgba(1, 1, 1, 0.4)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Select Mode")
                        color: Qt.rgba(1, 1, 1, 0.5)
                        font.family: Theme.fontSystem
                        font.pixelSize: 12
                        font.weight: Font.Bold
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: keyCap.implicitWidth + 10
                        height: keyCap.implicitHeight + 4
                        radius: 4
                        color: Qt.rgba(1, 1, 1, 0.1)
                        border.width: 0.5
                        border.color: Qt.rgba(1, 1, 1, 0.15)

                        Text {
                            id: keyCap

                            anchors.centerIn: parent
                            text: "\u21B5"
                            color: Qt.rgba(1, 1, 1, 0.5)
                            font.family: Theme.fontMono
                            font.pixelSize: 10
                            font.weight: Font.Bold
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("confirm")
                        color: Qt.rgba(1, 1, 1, 0.3)
                        font.family: Theme.fontMono
                        font.pixelSize: 10
                        font.weight: Font.Medium
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.08)
            }
            Item { width: 1; height: 4 }

            Repeater {
                model: root.controller.rows

                ModeRow {
                    required property var modelData
                    required property int index

                    width: column.width
                    row: modelData
                    rowIndex: index
                }
            }
        }
    }

    component ModeRow: Item {
        id: modeRow

        property var row
        property int rowIndex
        readonly property bool selected: root.controller.selectedIndex === rowIndex
        readonly property color c: row.color

        objectName: "modeRow" + rowIndex
        height: 56

        Rectangle {
            x: 4
            width: parent.width - 8
            height: parent.height
            radius: 10
            color: modeRow.selected ? Theme.opacity(modeRow.c, 0.08) : "transparent"
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }

        Row {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 16
                color: modeRow.selected ? Theme.opacity(modeRow.c, 0.2) : Qt.rgba(1, 1, 1, 0.05)

                SymbolIcon {
                    anchors.centerIn: parent
                    name: modeRow.row.icon
                    size: 14
                    color: modeRow.selected ? modeRow.c : Qt.rgba(1, 1, 1, 0.5)
                }
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1

                Row {
                    spacing: 6

                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: modeRow.row.name
                        color: modeRow.selected ? "white" : Qt.rgba(1, 1, 1, 0.7)
                        font.family: Theme.fontSystem
                        font.pixelSize: 14
                        font.weight: modeRow.selected ? Font.Bold : Font.Medium
                    }
                    Rectangle {
                        visible: modeRow.row.beta
                        anchors.verticalCenter: parent.verticalCenter
                        width: beta.implicitWidth + 10
                        height: beta.implicitHeight + 4
                        radius: height / 2
                        color: Theme.opacity(modeRow.selected ? modeRow.c : Qt.rgba(1, 1, 1, 1), 0.12)

                        Text {
                            id: beta

                            anchors.centerIn: parent
                            text: qsTr("Beta")
                            color: modeRow.selected ? modeRow.c : Qt.rgba(1, 1, 1, 0.5)
                            font.family: Theme.fontRounded
                            font.pixelSize: 8
                            font.weight: Font.Black
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: modeRow.row.subtitle
                    color: Qt.rgba(1, 1, 1, 0.35)
                    font.family: Theme.fontSystem
                    font.pixelSize: 10
                    font.weight: Font.Medium
                }
            }
        }

        // The highlighted row's dot, with a glow of its colour.
        Rectangle {
            id: selectedDot

            visible: modeRow.selected
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: modeRow.c
        }
        SoftShadow {
            visible: modeRow.selected
            anchors.fill: selectedDot
            anchors.margins: -extent
            color: Theme.opacity(modeRow.c, 0.5)
            radius: 4
            cornerRadius: 4
            z: -1
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.controller.choose(modeRow.rowIndex)
        }
    }
}
