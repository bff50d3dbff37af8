import QtQuick
import Orvel

// The frame of the window's modal cards: a column on oBgRaised, rounded 16 pt
// with a 1 pt oBorder outline, casting a black shadow (0.5, radius 40, 10 pt
// down). The card is as tall as its content.
Item {
    id: card

    default property alias content: column.data

    implicitWidth: 300
    implicitHeight: column.implicitHeight
    width: implicitWidth
    height: implicitHeight

    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        anchors.topMargin: -extent + 10
        anchors.bottomMargin: -extent - 10
        radius: 40
        cornerRadius: 16
        color: Qt.rgba(0, 0, 0, 0.5)
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.oBgRaised
        border.width: 1
        border.color: Theme.oBorder
    }
    Column {
        id: column
        width: parent.width
    }
}
