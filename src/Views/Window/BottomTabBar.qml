import QtQuick
import QtQuick.Shapes
import Orvel

// The floating bar of the four tabs, Home, History, Settings and Help, as
// wide as its tabs: a translucent dark capsule-like panel (radius 28) with a
// top sheen, a light-to-faint rim and a soft shadow. The lit tab follows the
// window's navigation; a click navigates there.
Item {
    id: bar

    required property WindowNavigation navigation

    implicitWidth: tabs.implicitWidth + 20
    implicitHeight: tabs.implicitHeight + 16
    width: implicitWidth
    height: implicitHeight

    readonly property real cornerRadius: 28

    // The tab button of a raw value ("Home", ...), for tests and pictures.
    function tabButton(name) {
        for (let i = 0; i < repeater.count; ++i) {
            if (repeater.itemAt(i).tab === name)
                return repeater.itemAt(i)
        }
        return null
    }

    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        anchors.topMargin: -extent + 12
        anchors.bottomMargin: -extent - 12
        radius: 24
        cornerRadius: bar.cornerRadius
        color: Qt.rgba(0, 0, 0, 0.45)
    }
    SoftShadow {
        anchors.fill: parent
        anchors.margins: -extent
        anchors.topMargin: -extent + 4
        anchors.bottomMargin: -extent - 4
        radius: 18
        cornerRadius: bar.cornerRadius
        color: Theme.opacity(Theme.oAccent, 0.08)
    }

    // Translucent material, then black at 0.35, then the sheen.
    Rectangle {
        anchors.fill: parent
        radius: bar.cornerRadius
        color: Qt.rgba(0.11, 0.11, 0.12, 0.72)
    }
    Rectangle {
        anchors.fill: parent
        radius: bar.cornerRadius
        color: Qt.rgba(0, 0, 0, 0.35)
    }
    Rectangle {
        anchors.fill: parent
        radius: bar.cornerRadius
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.08) }
            GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0) }
        }
    }

    // The rim: a 0.8 pt ring whose colour fades from top to bottom.
    Shape {
        anchors.fill: parent
        ShapePath {
            readonly property real w: bar.width
            readonly property real h: bar.height
            strokeWidth: -1
            fillRule: ShapePath.OddEvenFill
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: 0; y2: bar.height
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.18) }
                GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0.04) }
            }
            PathSvg { path: bar.roundedRect(0, 0, bar.width, bar.height, bar.cornerRadius) }
            PathSvg { path: bar.roundedRect(0.8, 0.8, bar.width - 1.6, bar.height - 1.6, bar.cornerRadius - 0.8) }
        }
    }

    function roundedRect(x, y, w, h, r) {
        r = Math.max(0, Math.min(r, w / 2, h / 2))
        return "M " + (x + r) + " " + y
             + " L " + (x + w - r) + " " + y
             + " A " + r + " " + r + " 0 0 1 " + (x + w) + " " + (y + r)
             + " L " + (x + w) + " " + (y + h - r)
             + " A " + r + " " + r + " 0 0 1 " + (x + w - r) + " " + (y + h)
             + " L " + (x + r) + " " + (y + h)
             + " A " + r + " " + r + " 0 0 1 " + x + " " + (y + h - r)
             + " L " + x + " " + (y + r)
             + " A " + r + " " + r + " 0 0 1 " + (x + r) + " " + y + " Z"
    }

    Row {
        id: tabs
        anchors.centerIn: parent
        spacing: 4

        Repeater {
            id: repeater
            model: bar.navigation.tabs
            delegate: BottomTabBarButton {
                required property var modelData
                tab: modelData.name
                icon: modelData.icon
                isActive: bar.navigation.activeTab === modelData.name
                onClicked: bar.navigation.navigateToTab(modelData.name)
            }
        }
    }
}
