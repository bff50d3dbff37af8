import QtQuick
import Orvel

// "Test key": shows the running test, then a check or a cross with the
// outcome of the last test of this provider.
OrvelControl {
    id: button

    property string provider
    property ApiKeyTestState tester

    readonly property bool testing: tester && tester.testingProvider === provider
    readonly property bool hasResult: tester && tester.resultProvider === provider

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(row.implicitHeight, 18)
    isEnabled: !testing
    focusRadius: 4
    Accessible.name: label.text

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        SmallSpinner {
            visible: button.testing
            color: Theme.oText3
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
        }
        SymbolIcon {
            visible: !button.testing && button.hasResult
            anchors.verticalCenter: parent.verticalCenter
            name: button.tester && button.tester.resultSuccess ? "checkmark.circle.fill" : "xmark.circle.fill"
            size: 11
            color: button.tester && button.tester.resultSuccess ? Theme.oGreen : Theme.oRed
        }
        Text {
            id: label
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: button.testing ? qsTr("Testing...")
                 : button.hasResult ? button.tester.resultMessage : qsTr("Test key")
            font.family: Theme.fontSystem
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: button.testing ? Theme.oText2
                 : button.hasResult ? (button.tester.resultSuccess ? Theme.oGreen : Theme.oRed)
                 : Theme.oAccent
        }
    }

    TapHandler {
        onTapped: button.activate()
    }
}
