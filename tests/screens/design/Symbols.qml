import QtQuick
import Orvel

// Every symbol of the table with its name.
Item {
    id: scene
    width: 980
    height: 760

    Grid {
        x: 16
        y: 16
        columns: 4
        columnSpacing: 12
        rowSpacing: 8

        Repeater {
            model: Symbols.allNames()
            delegate: Row {
                required property string modelData
                width: 230
                spacing: 8
                SymbolIcon {
                    name: modelData
                    size: 16
                    color: Theme.oAccent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData
                    color: Theme.oText2
                    font.family: Theme.fontSystem
                    font.pixelSize: 11
                    elide: Text.ElideRight
                    width: 200
                }
            }
        }
    }
}
