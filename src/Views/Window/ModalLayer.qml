import QtQuick
import Orvel

// A modal layer of the main window: black at 0.6 over everything, taking
// every click, with its card centred above. While shown it holds the
// keyboard focus and keeps every key, so nothing reaches the screens beneath.
// The card enters and leaves with a scale from 0.95 and a fade.
FocusScope {
    id: layer

    property bool shown: false
    default property alias card: holder.data
    // Runs when the layer gives the focus back.
    signal released()

    anchors.fill: parent
    // Shown from the first frame of its fade, so Tab finds the card's
    // controls at once; hidden only once it has faded out.
    visible: shown || opacity > 0.001
    opacity: shown ? 1 : 0
    enabled: shown

    Behavior on opacity {
        SpringNumber { response: 0.35; dampingFraction: 0.85 }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.modalScrim

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
        scale: layer.shown ? 1 : 0.95

        Behavior on scale {
            SpringNumber { response: 0.35; dampingFraction: 0.85 }
        }
    }

    // Tab goes round the card's own controls and never into the screens
    // beneath; every other key stops here.
    readonly property bool tabFence: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
            FocusVisibility.tabWithinFence(layer, event.key === Qt.Key_Tab)
        event.accepted = true
    }

    // Each showing starts with the layer itself holding the keys: no button
    // of an earlier showing keeps the focus.
    onShownChanged: {
        if (shown)
            FocusVisibility.focusAfresh(layer)
        else
            released()
    }
    Component.onCompleted: if (shown) FocusVisibility.focusAfresh(layer)
}
