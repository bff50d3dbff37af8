import QtQuick
import Orvel

// The record screen (a stand-in until the screen itself is built). The main window
// creates it anew each time it is shown and sets the properties below.
Item {
    id: screen

    property AppState appState
    property RodazCoordinator rodazCoordinator
    property QtObject modelContainer
    property PermissionWatch permissionWatch

    Text {
        anchors.centerIn: parent
        text: "RecordScreen"
        color: "#52525B"
        font.pixelSize: 13
    }
}
