import QtQuick
import Orvel
import OrvelScreens

// The switch, the slider and the tooltip of the design: at rest, under the
// pointer, and with tooltips up (above and below their items).
Item {
    id: scene
    width: 640
    height: 360

    property var shots: ["rest", "hover", "tooltip", "dragged"]
    property string shot

    function prepare(shot) {
        if (shot === "hover")
            Screens.hover(offSwitch)
        else if (shot === "tooltip")
            Screens.hover(copyButton)
        else if (shot === "dragged")
            Screens.click(slider)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.oBg
    }

    Column {
        x: 40
        y: 40
        spacing: 28

        Row {
            spacing: 24
            OrvelSwitch { id: offSwitch; checked: false; onToggled: {} }
            OrvelSwitch { checked: true }
            OrvelSwitch { checked: true; tint: Theme.oGreen }
            OrvelSwitch { checked: false; enabled: false }
            OrvelSwitch { checked: true; enabled: false }
        }

        Row {
            spacing: 12
            OrvelSlider {
                id: slider
                width: 320
                from: 5
                to: 60
                stepSize: 1
                snapMode: OrvelSlider.SnapAlways
                value: 30
            }
            Text {
                anchors.verticalCenter: slider.verticalCenter
                text: Math.round(slider.value) + "s"
                font.family: Theme.fontMono
                font.pixelSize: 13
                font.bold: true
                color: Theme.oText1
            }
        }
        OrvelSlider { width: 320; value: 0 }
        OrvelSlider { width: 320; value: 1 }

        Row {
            spacing: 60
            topPadding: 40
            OrvelIconButton {
                id: copyButton
                icon: "doc.on.doc"
                OrvelToolTip { delay: 0; text: "Copy"; visible: copyButton.isHovered }
            }
            OrvelIconButton {
                id: below
                icon: "globe"
                OrvelToolTip { below: true; delay: 0; text: "English"; visible: scene.shot === "tooltip" }
            }
            OrvelIconButton {
                id: longTip
                icon: "arrow.clockwise"
                OrvelToolTip { delay: 0; text: "Reload voices from your account"; visible: scene.shot === "tooltip" }
            }
        }
    }
}
