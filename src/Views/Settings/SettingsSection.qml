import QtQuick
import Orvel

// A titled block of a settings page: the title in capitals over the content.
Column {
    id: section

    property string title
    default property alias content: body.data

    spacing: 10

    Text {
        textFormat: Text.PlainText
        text: section.title.toUpperCase()
        font.family: Theme.fontRounded
        font.pixelSize: 11
        font.bold: true
        font.letterSpacing: 0.08
        color: Theme.oText4
    }

    Item {
        id: body
        width: section.width
        implicitHeight: childrenRect.height
        height: implicitHeight
    }
}
