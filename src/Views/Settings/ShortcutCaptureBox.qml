import QtQuick
import Orvel

// The box that records a shortcut: the key caps (or the listening prompt),
// a caption, and a border that is dashed at rest, solid while listening or
// holding a new combination. A tap starts listening.
OrvelControl {
    id: box

    property ShortcutRecorder recorder
    property color sectionColor: Theme.oAccent

    readonly property bool capturing: recorder && recorder.capturing
    readonly property bool pending: recorder && recorder.hasPending

    implicitHeight: content.implicitHeight + 56
    focusRadius: 16
    Accessible.name: capturing ? qsTr("Listening for input...") : qsTr("Tap to change shortcut")
    onClicked: recorder.start()

    Rectangle {
        id: fill
        anchors.fill: parent
        radius: 16
        scale: box.capturing ? 1.02 : 1
        color: box.capturing ? Theme.opacity(box.sectionColor, 0.04)
             : box.pending ? Theme.opacity(box.sectionColor, 0.03) : Theme.oBgGlass
        border.width: 0
        Behavior on scale { SpringAnimation { spring: 4; damping: 0.4 } }
        Behavior on color { ColorAnimation { duration: 250 } }

        DashedBorder {
            anchors.fill: parent
            radius: 16
            dashed: !box.capturing && !box.pending
            lineWidth: box.pending ? 1.5 : 1
            strokeColor: box.capturing ? Theme.opacity(box.sectionColor, 0.4)
                       : box.pending ? Theme.opacity(box.sectionColor, 0.2) : Theme.oBorder
        }
    }

    Column {
        id: content
        anchors.centerIn: parent
        spacing: 12

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            height: 40
            spacing: 8
            visible: box.capturing

            Rectangle {
                id: dot
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: box.sectionColor
                SequentialAnimation on opacity {
                    running: box.capturing && AmbientMotion.allowed
                    loops: Animation.Infinite
                    NumberAnimation { from: 1; to: 0.7; duration: 1000; easing.type: Easing.InOutQuad }
                    NumberAnimation { from: 0.7; to: 1; duration: 1000; easing.type: Easing.InOutQuad }
                }
                SequentialAnimation on scale {
                    running: box.capturing && AmbientMotion.allowed
                    loops: Animation.Infinite
                    NumberAnimation { from: 1; to: 1.2; duration: 1000; easing.type: Easing.InOutQuad }
                    NumberAnimation { from: 1.2; to: 1; duration: 1000; easing.type: Easing.InOutQuad }
                }
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Press any key combination...")
                font.family: Theme.fontRounded
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.oText3
            }
        }

        KeyCapRow {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !box.capturing
            keys: box.recorder ? box.recorder.shownKeys : []
            highlight: box.pending ? Theme.opacity(box.sectionColor, 0.5) : Theme.oBorder
        }

        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: box.capturing ? qsTr("Listening for input...") : qsTr("Tap to change shortcut")
            font.family: Theme.fontRounded
            font.pixelSize: 11
            font.weight: Font.Medium
            color: Theme.oText4
        }
    }

    TapHandler { onTapped: box.activate() }
}
