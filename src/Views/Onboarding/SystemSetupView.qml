import QtQuick
import QtQuick.Layouts
import Orvel

// The last step: Orvel's optional tools and the installed applications.
Item {
    id: view

    required property AppState appState
    required property OnboardingFlowController flow

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OnboardingHeader {
            Layout.fillWidth: true
            step: 4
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
                text: qsTr("Setting Up Rodaz")
                font.family: Theme.fontSystem
                font.pixelSize: 22
                font.weight: Font.Black
                font.letterSpacing: -0.66
                color: Theme.oText1
            }
            Item { Layout.fillHeight: true }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.bottomMargin: 28
            spacing: 12
            OrvelButton {
                Layout.fillWidth: true
                fullWidth: true
                title: qsTr("Continue")
                onClicked: view.flow.complete()
            }
        }
    }
}
