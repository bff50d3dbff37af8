import QtQuick
import Orvel

// The round badge at the top of the window's modal cards: a 52 pt circle of
// oAccent at 0.12 with a 24 pt accent symbol.
Rectangle {
    property string symbol

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    width: 52
    height: 52
    radius: 26
    color: Theme.opacity(Theme.oAccent, 0.12)

    SymbolIcon {
        anchors.centerIn: parent
        name: parent.symbol
        size: 24
        color: Theme.oAccent
    }
}
