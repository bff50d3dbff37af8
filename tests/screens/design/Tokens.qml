import QtQuick
import Orvel

// The palette: every colour token on the window background, with its name.
Item {
    width: 760
    height: 420

    readonly property var tokens: [
        "oBg", "oBgRaised", "oBgCard", "oBgGlass", "oBgGlassStrong",
        "oBorder", "oBorderHover", "oBorderFocus",
        "oText1", "oText2", "oText3", "oText4",
        "oAccent", "oAccentDim", "oGreen", "oGreenDim", "oRed", "oOrange", "oOrangeDim",
        "rodaz", "llm", "toastBackground"
    ]

    Grid {
        x: 20
        y: 20
        columns: 5
        spacing: 12

        Repeater {
            model: tokens
            delegate: Column {
                required property string modelData
                spacing: 6
                Rectangle {
                    width: 132
                    height: 48
                    radius: 8
                    color: Theme[modelData]
                    border.width: 1
                    border.color: Theme.oBorderHover
                }
                Text {
                    text: modelData
                    color: Theme.oText2
                    font.family: Theme.fontMono
                    font.pixelSize: 11
                }
            }
        }
    }
}
