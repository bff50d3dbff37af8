import QtQuick
import QtQuick.Window
import Orvel

// Shown instead of the main window when the history store cannot be opened
// (StoreFailureView); closing the window quits as Quit does.
Window {
    id: window

    required property StoreFailureController controller

    width: 620
    height: Math.max(360, view.contentHeight)
    minimumWidth: 480
    minimumHeight: 320
    color: Theme.oBg
    title: qsTr("Orvel")

    onClosing: controller.quit()

    StoreFailureView {
        id: view
        anchors.fill: parent
        controller: window.controller
        focus: true
    }

    Shortcut {
        sequences: [StandardKey.Quit, "Escape"]
        onActivated: controller.quit()
    }
}
