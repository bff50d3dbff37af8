import QtQuick
import Orvel

// The floating bar of the four tabs (first cut).
Rectangle {
    id: bar

    required property WindowNavigation navigation

    width: tabs.width + 20
    height: tabs.height + 16
    radius: 28
    color: Qt.rgba(0, 0, 0, 0.35)
    border.color: Qt.rgba(1, 1, 1, 0.1)

    Row {
        id: tabs
        anchors.centerIn: parent
        spacing: 4
        Repeater {
            model: bar.navigation.tabs
            delegate: Text {
                required property var modelData
                width: 72
                height: 40
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: modelData.name.toUpperCase()
                color: bar.navigation.activeTab === modelData.name ? "#FACC15" : "#52525B"
                font.pixelSize: 9
                font.weight: Font.Black
                TapHandler { onTapped: bar.navigation.navigateToTab(modelData.name) }
            }
        }
    }
}
