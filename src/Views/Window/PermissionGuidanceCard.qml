import QtQuick
import Orvel

// Orvel's own guidance for one missing permission (first cut).
Rectangle {
    id: card

    required property PermissionWatch permissionWatch

    width: 340
    height: column.height + 20
    radius: 16
    color: "#0F0F12"
    border.color: Qt.rgba(1, 1, 1, 0.06)

    Column {
        id: column
        width: parent.width
        topPadding: 20
        spacing: 10
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: card.permissionWatch.guidanceTitle; color: "#FAFAFA"; font.pixelSize: 16 }
        Text { width: parent.width - 48; anchors.horizontalCenter: parent.horizontalCenter; text: card.permissionWatch.guidanceText; color: "#A1A1AA"; wrapMode: Text.WordWrap }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: qsTr("Check Again"); color: "#FACC15"; TapHandler { onTapped: card.permissionWatch.request(card.permissionWatch.guidance) } }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: qsTr("Close"); color: "#52525B"; TapHandler { onTapped: card.permissionWatch.closeGuidance() } }
    }
}
