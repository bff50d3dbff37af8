import QtQuick
import Orvel

// The toast near the bottom edge while AppState.toastMessage holds a text;
// cleared 2 s after it appeared (a replaced text keeps the first deadline).
Item {
    id: layer

    required property AppState appState

    readonly property bool present: appState.toastMessage !== ""

    Timer {
        id: clear
        interval: 2000
        onTriggered: layer.appState.clearToast()
    }
    onPresentChanged: {
        if (present)
            clear.restart()
        else
            clear.stop()
    }
    Component.onCompleted: if (present) clear.restart()

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: layer.present ? 24 : -height
        visible: layer.present
        width: message.implicitWidth + 40
        height: message.implicitHeight + 24
        radius: height / 2
        color: Qt.rgba(0.12, 0.12, 0.14, 1)
        Text {
            id: message
            anchors.centerIn: parent
            text: layer.appState.toastMessage
            color: "white"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
}
