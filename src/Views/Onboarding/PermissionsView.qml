import QtQuick
import QtQuick.Layouts
import Orvel

// The permissions step.
Item {
    id: view

    required property AppState appState
    required property OnboardingFlowController flow

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OnboardingHeader {
            Layout.fillWidth: true
            step: 3
            total: 5
            onBack: view.flow.back()
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            spacing: 0

            Item { Layout.fillHeight: true }
            Text {
                objectName: "permissions.title"
                text: qsTr("Permissions")
                font.family: Theme.fontSystem
                font.pixelSize: 22
                font.weight: Font.Black
                font.letterSpacing: -0.66
                color: Theme.oText1
            }
            Text {
                Layout.topMargin: 4
                Layout.bottomMargin: 20
                text: qsTr("Orvel needs these to work. Grant them below.")
                font.family: Theme.fontSystem
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.oText3
            }
            Item { Layout.fillHeight: true }
        }

        OrvelButton {
            objectName: "permissions.getStartedButton"
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.bottomMargin: 28
            fullWidth: true
            title: qsTr("Next")
            onClicked: view.flow.finishPermissions()
        }
    }
}
