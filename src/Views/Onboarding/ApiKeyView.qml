import QtQuick
import QtQuick.Layouts
import Orvel

// The key screen: how to get a Groq key, the field to paste it into, and the
// check that stores it.
Item {
    id: view

    required property AppState appState
    required property OnboardingFlowController flow

    ApiKeyScreenController {
        id: screen
        appState: view.appState
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OnboardingHeader {
            Layout.fillWidth: true
            step: 1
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
                textFormat: Text.PlainText
                objectName: "apiKey.title"
                text: qsTr("%1 API key").arg(screen.providerName)
                font.family: Theme.fontSystem
                font.pixelSize: 22
                font.weight: Font.Black
                font.letterSpacing: -0.66
                color: Theme.oText1
            }
            Text {
                Layout.topMargin: 4
                Layout.bottomMargin: 28
                text: qsTr("Groq Whisper, transcribed in parallel while you talk.")
                font.family: Theme.fontSystem
                font.pixelSize: 13
                font.weight: Font.Medium
                lineHeight: 17
                lineHeightMode: Text.FixedHeight
                color: Theme.oText3
            }

            Column {
                Layout.fillWidth: true
                Layout.bottomMargin: 20
                spacing: 6
                StepRow { width: parent.width; num: 1; text: qsTr("Open **%1 console**").arg(screen.consoleName) }
                StepRow { width: parent.width; num: 2; text: qsTr("Sign up or log in") }
                StepRow { width: parent.width; num: 3; text: qsTr("**API Keys** \u2192 Create a key") }
                StepRow { width: parent.width; num: 4; text: qsTr("Paste it below") }
            }

            // The console link.
            OrvelControl {
                id: consoleLink
                Layout.fillWidth: true
                Layout.bottomMargin: 16
                implicitHeight: linkRow.implicitHeight + 22
                Accessible.role: Accessible.Link
                Accessible.name: qsTr("Open %1 Console").arg(screen.consoleName)
                onClicked: screen.openConsole()
                radius: 12
                color: Theme.oBgGlass
                border.color: Theme.oBorder
                border.width: 1

                Row {
                    id: linkRow
                    anchors.centerIn: parent
                    spacing: 8
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow.up.right.square"
                        size: 13
                        color: Theme.oText2
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Open %1 Console").arg(screen.consoleName)
                        font.family: Theme.fontSystem
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.oText2
                    }
                }
                TapHandler { onTapped: consoleLink.activate() }
            }

            OrvelTextField {
                id: keyField
                objectName: "apiKey.textField"
                Layout.fillWidth: true
                label: qsTr("API Key")
                placeholder: qsTr("Paste your key...")
                isSecure: true
                isMonospace: true
                onTextChanged: screen.keyInput = text
                input.onAccepted: screen.validateAndContinue()
                Component.onCompleted: input.forceActiveFocus()
            }

            Text {
                textFormat: Text.PlainText
                objectName: "apiKey.validationError"
                visible: screen.validationError.length > 0
                Layout.topMargin: 6
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: screen.validationError
                font.family: Theme.fontSystem
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.oRed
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
                objectName: "apiKey.validateButton"
                Layout.fillWidth: true
                fullWidth: true
                title: screen.isValidating ? qsTr("Validating...") : qsTr("Validate & Continue")
                isEnabled: screen.canValidate
                onClicked: screen.validateAndContinue()
            }
            // A refused key or no network never holds the first run up.
            OrvelTextButton {
                objectName: "apiKey.skipButton"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Skip for now")
                font.family: Theme.fontSystem
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.oText4
                onClicked: view.flow.skipKey()
            }
        }
    }
}
