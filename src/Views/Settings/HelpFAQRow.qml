import QtQuick
import Orvel

// A question that opens to show its answer; every row starts closed.
Rectangle {
    id: row

    property string question
    property string answer
    property bool isExpanded: false

    implicitHeight: questionLine.height + (isExpanded ? answerText.implicitHeight + 12 : 0)
    radius: 12
    color: Theme.oBgGlass
    border.width: 1
    border.color: Theme.oBorder
    clip: true
    Behavior on implicitHeight { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }

    OrvelControl {
        id: questionLine
        focusRadius: 12
        Accessible.name: row.question
        Accessible.checkable: true
        Accessible.checked: row.isExpanded
        onClicked: row.isExpanded = !row.isExpanded
        width: parent.width
        height: questionText.implicitHeight + 24

        Text {
            id: questionText
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.right: chevron.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: row.question
            wrapMode: Text.Wrap
            font.family: Theme.fontRounded
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.oText1
        }

        SymbolIcon {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.right"
            size: 10
            color: Theme.oText4
            rotation: row.isExpanded ? 90 : 0
            Behavior on rotation { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        }

        TapHandler { onTapped: questionLine.activate() }
    }

    Text {
        id: answerText
        textFormat: Text.PlainText
        anchors.top: questionLine.bottom
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 14
        opacity: row.isExpanded ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        text: row.answer
        wrapMode: Text.Wrap
        lineHeightMode: Text.FixedHeight
        lineHeight: font.pixelSize * 1.25 + 2
        font.family: Theme.fontRounded
        font.pixelSize: 13
        font.weight: Font.Medium
        color: Theme.oText3
    }
}
