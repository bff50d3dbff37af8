import QtQuick
import Orvel

// The card that asks for accessibility (first cut).
Rectangle {
    id: card

    required property AccessibilityModalController controller

    width: 300
    height: column.height + 20
    radius: 16
    color: "#0F0F12"
    border.color: Qt.rgba(1, 1, 1, 0.06)

    Column {
        id: column
        width: parent.width
        topPadding: 24
        spacing: 10
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: qsTr("Accessibility Required"); color: "#FAFAFA"; font.pixelSize: 16; font.weight: Font.DemiBold }
        Text { width: parent.width - 48; anchors.horizontalCenter: parent.horizontalCenter; text: card.controller.description; color: "#52525B"; wrapMode: Text.WordWrap; horizontalAlignment: Text.AlignHCenter }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: card.controller.primaryButtonTitle; color: "#FACC15"; TapHandler { onTapped: card.controller.primaryAction() } }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: qsTr("Skip"); color: "#3F3F46"; TapHandler { onTapped: card.controller.skip() } }
    }
}
