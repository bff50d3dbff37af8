import QtQuick
import Orvel

// One symbol, addressed by name ("mic.fill", "checkmark.circle.fill", ...),
// drawn from the bundled symbol font. `size` is the point size the views give
// for the symbol; the glyph box is a little larger so the drawn shape has
// about that height. An unknown name draws nothing.
Text {
    id: symbol
    textFormat: Text.PlainText

    property string name
    property real size: 13

    color: Theme.oText1
    text: Symbols.glyph(name)
    font.family: Theme.fontSymbols
    font.pixelSize: Math.max(1, Math.round(size * 1.2))
    width: font.pixelSize
    height: font.pixelSize
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
