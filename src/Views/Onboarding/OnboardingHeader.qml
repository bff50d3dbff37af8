import QtQuick
import Orvel

// The row at the top of every onboarding screen after the welcome: the back
// control, the step dots and an empty box that keeps the dots centred.
Item {
    id: header

    property int step: 1
    property int total: 5
    signal back()

    implicitHeight: 16 + 64
    height: implicitHeight

    // The back control: a tap target without hover or pressed look.
    OrvelControl {
        id: backTarget
        focusRadius: 8
        Accessible.name: qsTr("Back")
        onClicked: header.back()
        objectName: "onboarding.backButton"
        x: 16 + 8
        y: 16 + 8
        width: 48
        height: 48

        Rectangle {
            anchors.centerIn: parent
            width: 32
            height: 32
            radius: 8
            color: "transparent"
            border.color: Theme.oBorder
            border.width: 1

            SymbolIcon {
                anchors.centerIn: parent
                name: "chevron.left"
                size: 13
                font.bold: true
                color: Theme.oText3
            }
        }

        TapHandler {
            onTapped: backTarget.activate()
        }
    }

    StepDots {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: backTarget.verticalCenter
        total: header.total
        current: header.step
    }
}
