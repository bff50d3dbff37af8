import QtQuick
import Orvel

// A label above a section of the history list: small bold capitals.
Item {
    id: label

    property alias text: caption.text
    property alias color: caption.color

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitWidth: caption.implicitWidth
    implicitHeight: visible ? caption.implicitHeight + 16 : 0

    Text {
        id: caption
        textFormat: Text.PlainText
        y: 10
        font.family: Theme.fontRounded
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 0.1
    }
}
