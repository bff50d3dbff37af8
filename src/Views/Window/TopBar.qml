import QtQuick
import Orvel

// The 54 pt strip across the top of the working layout (first cut).
Rectangle {
    id: bar

    required property AppState appState
    required property WindowNavigation navigation
    required property PermissionWatch permissionWatch

    height: 54
    color: "#09090B"

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 9
        Text { text: "ORVEL"; color: "#A1A1AA"; font.pixelSize: 13; font.weight: Font.Black }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Text {
            text: bar.permissionWatch.missingCount > 0
                  ? bar.permissionWatch.missingCount + (bar.permissionWatch.missingCount === 1 ? " PERMISSION" : " PERMISSIONS")
                  : ""
            color: "#EF4444"
            font.pixelSize: 10
        }
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 0.5
        color: Qt.rgba(1, 1, 1, 0.06)
    }
}
