import QtQuick
import Orvel

// The window shown instead of Orvel when its history store cannot be opened.
Item {
    width: 620
    height: 400

    required property StoreFailureController controller

    Rectangle {
        anchors.fill: parent
        color: Theme.oBg
    }

    StoreFailureView {
        anchors.fill: parent
        controller: parent.controller
        focus: true
    }
}
