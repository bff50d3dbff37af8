import QtQuick
import Orvel

// A titled section of the Help and About pages: the title in capitals, then
// its rows, all 12 pt apart.
Column {
    id: section

    property string title

    spacing: 12

    Text {
        textFormat: Text.PlainText
        text: section.title.toUpperCase()
        font.family: Theme.fontRounded
        font.pixelSize: 11
        font.bold: true
        font.letterSpacing: 0.08
        color: Theme.oText4
    }
}
