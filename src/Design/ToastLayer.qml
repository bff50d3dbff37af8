import QtQuick
import Orvel

// The main window's toast layer: while AppState.toastMessage holds a text the
// toast stands `bottomInset` above the bottom edge, centred; it moves in from
// the bottom with a fade and leaves the same way. With a floating bar at the
// bottom (`beside`, the tab bar), the toast stands in the free band right of
// the bar, level with it: the bar's band holds no other control, so the
// toast covers none, neither the bar nor the screen above it. The layer
// clears the message 2.0 s after the toast appeared (ToastController). Only
// the toast takes clicks; the rest of the layer lets them through.
Item {
    id: layer

    property AppState appState
    property real bottomInset: 24
    // The bar the toast stands beside, never over.
    property Item beside: null

    readonly property bool _besideBar: beside !== null && beside.visible
    // The free span right of the bar, in this layer's coordinates.
    readonly property real _spanLeft: {
        if (!_besideBar)
            return 0
        // Read so that the span follows the bar's place and size.
        void (beside.x + beside.y + beside.width + beside.height + layer.width + layer.height)
        return beside.mapToItem(layer, beside.width, 0).x + 16
    }
    readonly property real _spanWidth: Math.max(0, layer.width - 16 - _spanLeft)
    readonly property real _restingY: {
        if (!_besideBar)
            return layer.height - toast.height - layer.bottomInset
        void (beside.y + beside.height + layer.height)
        return beside.mapToItem(layer, 0, beside.height / 2).y - toast.height / 2
    }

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
        objectName: "window.toast"
        x: layer._besideBar ? layer._spanLeft + (layer._spanWidth - width) / 2 : (layer.width - width) / 2
        maximumWidth: layer._besideBar ? layer._spanWidth : layer.width - 32
        message: layer._message
        icon: layer._icon
        visible: opacity > 0
        opacity: controller.showing ? 1 : 0
        y: controller.showing ? layer._restingY : layer.height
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
