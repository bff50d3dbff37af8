import QtQuick
import Orvel

// The main window's toast layer: while AppState.toastMessage holds a text the
// toast stands `bottomInset` above the bottom edge (above the tab bar when
// there is one), centred; it moves in from the bottom with a fade and leaves
// the same way. The layer clears the message
// 2.0 s after the toast appeared (ToastController). Only the toast takes
// clicks; the rest of the layer lets them through.
Item {
    id: layer

    property AppState appState
    property real bottomInset: 24

    readonly property bool showing: controller.showing
    property string _message
    property string _icon: "checkmark.circle.fill"

    ToastController {
        id: controller
        appState: layer.appState
    }

    Connections {
        target: layer.appState
        function onToastMessageChanged() { layer._sync() }
        function onToastIconChanged() { layer._sync() }
    }
    Component.onCompleted: _sync()

    function _sync() {
        if (appState && controller.showing) {
            _message = appState.toastMessage
            _icon = appState.toastIcon
        }
    }

    ToastView {
        id: toast
        anchors.horizontalCenter: parent.horizontalCenter
        message: layer._message
        icon: layer._icon
        visible: opacity > 0
        opacity: controller.showing ? 1 : 0
        y: controller.showing ? layer.height - height - layer.bottomInset : layer.height
        Behavior on y {
            SpringNumber { response: 0.4; dampingFraction: 0.8 }
        }
        Behavior on opacity {
            NumberAnimation {
                duration: 250
                easing: Motion.easeOut
            }
        }

        // Clicks on the toast stop here.
        TapHandler {}
    }
}
