import QtQuick
import Orvel

// A numbered instruction; text between pairs of "**" is bold and brighter.
Rectangle {
    id: stepRow

    property int num: 1
    property string text

    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: Theme.oBgGlass

    Row {
        id: row
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            radius: 7
            color: Theme.oAccentDim
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: stepRow.num
                font.family: Theme.fontSystem
                font.pixelSize: 11
                font.weight: Font.Black
                color: Theme.oAccent
            }
        }

        Row {
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: stepRow.text.split("**")
                delegate: Text {
                    textFormat: Text.PlainText
                    required property string modelData
                    required property int index
                    visible: modelData.length > 0
                    text: modelData
                    font.family: Theme.fontSystem
                    font.pixelSize: 13
                    font.weight: index % 2 === 1 ? Font.Bold : Font.Medium
                    color: index % 2 === 1 ? Theme.oText1 : Theme.oText2
                }
            }
        }
    }
}
